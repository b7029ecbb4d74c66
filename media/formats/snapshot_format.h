// Snapshot files (.pak): block length and block address, the memory block,
// then a data section with a title and the processor state to continue with.
// All 16-bit values are little-endian. The data section comes in a short and a
// long form, each in an ordinary and a debug variant; only its length tells
// them apart.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

constexpr size_t pak_block_header_size = 4;   // block length, block address
constexpr uint32_t pak_block_length_limit = 65520;  // block lengths lie below this
constexpr size_t snapshot_title_size = 33;    // 32 characters, zero padded, then a zero
constexpr size_t snapshot_title_text_length = 32;

struct SnapshotForm {
  size_t length;  // of the whole data section
  bool long_form;
  bool debug;
};

// The form of a data section of this length, or nullptr for a length that no
// form has.
const SnapshotForm* snapshot_form_for_length(size_t length);

using SnapshotTitle = std::array<uint8_t, snapshot_title_size>;

std::array<uint8_t, pak_block_header_size> pak_block_header(uint16_t length, uint16_t address);

// The title for a snapshot read from this file: the name upper-cased, cut to
// 32 characters.
SnapshotTitle snapshot_title(std::string_view file_name);

// A short data section; with a debug address, the debug variant.
std::vector<uint8_t> snapshot_short_section(const SnapshotTitle& title, uint16_t pc,
                                            std::optional<uint16_t> debug_address);

// The same data section in the other variant: an ordinary one gains the debug
// record (holding its PC) and, in the long form, two zero bytes after the
// registers; a debug one loses both. Nothing for a section whose length is
// no form's.
std::optional<std::vector<uint8_t>> snapshot_other_variant(std::span<const uint8_t> section);
