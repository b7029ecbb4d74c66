// A snapshot becomes the same snapshot in the other variant, ordinary to
// debug or debug to ordinary. The input is read completely first, so it may
// be converted in place.
#include <array>
#include <cstdio>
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

SnapshotInput read_snapshot() {
  SnapshotInput snapshot;
  std::rewind(snapmill.input);
  if (std::fread(snapshot.block_header.data(), 1, pak_block_header_size, snapmill.input) !=
      pak_block_header_size) {
    fail(invalid_input);
  }
  const uint32_t length = snapshot.block_header[0] | snapshot.block_header[1] << 8;
  if (length >= pak_block_length_limit) fail(invalid_input);
  snapshot.memory.resize(length);
  if (std::fread(snapshot.memory.data(), 1, length, snapmill.input) != length) fail(invalid_input);
  snapshot.section.resize(data_section_buffer_size);
  snapshot.section.resize(
      std::fread(snapshot.section.data(), 1, data_section_buffer_size, snapmill.input));
  std::fclose(snapmill.input);
  return snapshot;
}

}  // namespace

void convert_snapshot() {
  const SnapshotInput snapshot = read_snapshot();
  if (!snapshot_form_for_length(snapshot.section.size())) {
    fail("Data section at end of this file appears to be corrupt.");
  }
  if (snapmill.debug_output) fail("Debug output option not appropriate for .pak format input files.");
  const std::string name = snapmill.base_name + ".pak";
  std::FILE* out = create_output(name);
  std::printf("Writing %s", name.c_str());
  write_output(out, {snapshot.block_header, snapshot.memory, snapshot_other_variant(snapshot.section)});
  finish_output(out, name);
}
