// snapmill: makes snapshot files from cassette files, machine-code program
// files and other snapshots. The first byte of the input chooses the
// conversion.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

#include "media/formats/snapshot_format.h"

struct SnapmillRun {
  bool debug_output = false;  // /G: write the debug variant
  std::string base_name;      // the file argument cut at its first full stop
  std::string input_name;     // the name under which the input opened
  std::FILE* input = nullptr;
  SnapshotTitle title{};
};

extern SnapmillRun snapmill;

// Prints the message to the standard error stream and ends the program.
[[noreturn]] void fail(const std::string& message);

std::FILE* create_output(const std::string& name);
void write_output(std::FILE* out, std::initializer_list<std::span<const uint8_t>> pieces);
// Closes the file; a file that could not be written completely is removed.
void finish_output(std::FILE* out, const std::string& name);

// Each conversion starts with the first byte of the input already read.
void convert_cassette();
void convert_program_file();
void convert_snapshot();
