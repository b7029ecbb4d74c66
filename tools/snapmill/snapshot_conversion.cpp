// A snapshot becomes the same snapshot in the other variant, ordinary to
// debug or debug to ordinary. The input is read completely first, so it may
// be converted in place.
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/snapmill/snapmill.h"

namespace {

// Longer than any data section, so that a longer tail shows as corrupt.
constexpr size_t data_section_buffer_size = 400;

constexpr const char* invalid_input = "Not a valid input file (unknown type).";

struct SnapshotInput {
  std::array<uint8_t, pak_block_header_size> block_header{};
  std::vector<uint8_t> memory;
  std::vector<uint8_t> section;
};

std::optional<SnapshotInput> refuse_input() {
  tool_fail(invalid_input);
  return std::nullopt;
}

// The whole input is read and closed before any output is made.
std::optional<SnapshotInput> read_snapshot() {
  std::FILE* input = snapmill.input.get();
  SnapshotInput snapshot;
  std::rewind(input);
  if (std::fread(snapshot.block_header.data(), 1, pak_block_header_size, input) != pak_block_header_size) {
    return refuse_input();
  }
  const uint32_t length = snapshot.block_header[0] | snapshot.block_header[1] << 8;
  if (length >= pak_block_length_limit) return refuse_input();
  snapshot.memory.resize(length);
  if (std::fread(snapshot.memory.data(), 1, length, input) != length) return refuse_input();
  snapshot.section.resize(data_section_buffer_size);
  snapshot.section.resize(std::fread(snapshot.section.data(), 1, data_section_buffer_size, input));
  snapmill.input.reset();
  return snapshot;
}

}  // namespace

ToolStatus convert_snapshot() {
  const std::optional<SnapshotInput> snapshot = read_snapshot();
  if (!snapshot) return ToolStatus::Failed;
  const std::optional<std::vector<uint8_t>> converted = snapshot_other_variant(snapshot->section);
  if (!converted) return tool_fail("Data section at end of this file appears to be corrupt.");
  if (snapmill.debug_output) return tool_fail("Debug output option not appropriate for .pak format input files.");
  const std::string name = snapmill.base_name + ".pak";
  DosReplacement output;
  if (!begin_output(name, output)) return ToolStatus::Failed;
  tool_print("Writing " + name);
  return finish_output(output, {snapshot->block_header, snapshot->memory, *converted});
}
