// A cassette file becomes snapshots that hold a small 6809 player program at
// $C000 and the cassette bytes from $C080. The player prints "CASSETTE READY"
// and then hands the bytes to the ROM's cassette routines bit by bit; a
// cassette longer than one snapshot's memory is split into parts that the
// user loads one after the other while the player waits.
#include <cstdio>
#include <vector>

#include "media/formats/cassette_format.h"
#include "tools/snapmill/snapmill.h"

namespace {

constexpr uint16_t player_address = 0xC000;
constexpr uint16_t cassette_data_address = 0xC080;
// The memory block of a part ends below the I/O page: $C000 to $FEFF, the
// player and 16000 cassette bytes.
constexpr size_t part_memory_limit = 0xFF00 - player_address;

// Work area $000F-$0016 through the direct page: current byte, data pointer,
// saved stack, bit counter and the state word ($C000 started, $F016 supplying
// bits, $BF5A waiting for the next part).
constexpr uint8_t player_program[cassette_data_address - player_address] = {
    0x9E, 0x15, 0x8C, 0xBF, 0x5A, 0x27, 0x1D, 0x8E, 0xC0, 0x00, 0x9F, 0x9D, 0x9F, 0x15, 0x8E, 0xC0,
    0x70, 0xB6, 0x80, 0x02, 0x81, 0x8E, 0x27, 0x06, 0xBD, 0x90, 0xE5, 0x7E, 0x83, 0x71, 0xBD, 0xB9,
    0x9C, 0x7E, 0xAC, 0x73, 0x10, 0xDE, 0x12, 0x35, 0x6E, 0xB7, 0xFF, 0x22, 0x20, 0x02, 0x34, 0x12,
    0x8E, 0xF0, 0x16, 0x9C, 0x15, 0x27, 0x09, 0x9F, 0x15, 0x8E, 0xC0, 0x80, 0x9F, 0x10, 0x0F, 0x14,
    0x0A, 0x14, 0x2A, 0x29, 0x9E, 0x10, 0x86, 0x07, 0x97, 0x14, 0xA6, 0x80, 0x8C, 0xFF, 0x01, 0x26,
    0x18, 0x8E, 0xBF, 0x5A, 0x9F, 0x15, 0xB6, 0xFF, 0x22, 0x34, 0x6E, 0x10, 0xDF, 0x12, 0x88, 0x08,
    0xB7, 0xFF, 0x22, 0x30, 0x1F, 0x26, 0xFC, 0x20, 0xF5, 0x9F, 0x10, 0x97, 0x0F, 0x04, 0x0F, 0x35,
    0x92, 0x43, 0x41, 0x53, 0x53, 0x45, 0x54, 0x54, 0x45, 0x20, 0x52, 0x45, 0x41, 0x44, 0x59, 0x00,
};

struct CassetteParts {
  std::vector<uint8_t> memory;  // the memory block of the part being made
  std::string name_stem;        // the base name, shortened once if there are several parts
  bool reached_end = false;
};

CassetteParts parts;

// Fills the memory block of one part; true when the input has no bytes
// left, so that a cassette filling a part exactly needs no empty part after it.
// The first part also carries the leader byte that chose this conversion.
bool fill_part(bool first_part) {
  std::FILE* input = snapmill.input.get();
  parts.memory.assign(std::begin(player_program), std::end(player_program));
  if (first_part) parts.memory.push_back(cassette_leader_byte);
  while (parts.memory.size() < part_memory_limit) {
    const int c = std::getc(input);
    if (c == EOF) return true;
    parts.memory.push_back(static_cast<uint8_t>(c));
  }
  const int next = std::getc(input);
  if (next == EOF) return true;
  std::ungetc(next, input);
  return false;
}

// A cassette that fits one snapshot keeps the base name; otherwise the parts
// are numbered in hexadecimal after the base name less its last character,
// which keeps a DOS 8.3 name within eight characters up to part F.
std::string part_name(unsigned part) {
  if (part == 1 && parts.reached_end) return snapmill.base_name + ".pak";
  if (part == 1 && !parts.name_stem.empty()) parts.name_stem.pop_back();
  char number[16];
  std::snprintf(number, sizeof number, "%X", part);
  return parts.name_stem + number + ".pak";
}

// Each part is announced before its file is created.
ToolStatus write_part(unsigned part) {
  const std::string name = part_name(part);
  if (part > 1) tool_print("\n");
  tool_print("Writing " + name);
  DosReplacement output;
  if (!begin_output(name, output)) return ToolStatus::Failed;
  const auto section = snapshot_short_section(
      snapmill.title, player_address,
      snapmill.debug_output ? std::optional<uint16_t>(cassette_data_address) : std::nullopt);
  const auto block_header = pak_block_header(static_cast<uint16_t>(parts.memory.size()), player_address);
  return finish_output(output, {block_header, parts.memory, section});
}

}  // namespace

// Parts already written stay when a later one fails.
ToolStatus convert_cassette() {
  parts = CassetteParts{};
  parts.name_stem = snapmill.base_name;
  for (unsigned part = 1; !parts.reached_end; ++part) {
    parts.reached_end = fill_part(part == 1);
    if (write_part(part) == ToolStatus::Failed) return ToolStatus::Failed;
  }
  return ToolStatus::Done;
}
