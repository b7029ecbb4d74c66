// snapmill: makes snapshot files from cassette files, machine-code program
// files and other snapshots. The first byte of the input chooses the
// conversion.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "media/formats/snapshot_format.h"
#include "tools/common/tool_support.h"

struct SnapmillRequest {
  bool debug_output = false;  // /G: write the debug variant
  std::string argument;       // the file argument as typed
};

// Finds the input named by the argument and writes its snapshot files,
// printing what it writes and any error.
ToolStatus snapmill_run(const SnapmillRequest& request);

// ---- Shared by the conversions ----

struct SnapmillRun {
  bool debug_output = false;
  std::string base_name;   // the file argument less its extension
  std::string input_name;  // the name under which the input opened
  FileHandle input;
  SnapshotTitle title{};
};

extern SnapmillRun snapmill;

// Creates the output under a temporary name; reports the failure.
bool begin_output(const std::string& name, DosReplacement& output);
// Writes the pieces and puts the output in place of any file of its name;
// reports the failure.
ToolStatus finish_output(DosReplacement& output, std::initializer_list<std::span<const uint8_t>> pieces);

// Each conversion starts with the first byte of the input already read.
ToolStatus convert_cassette();
ToolStatus convert_program_file();
ToolStatus convert_snapshot();
