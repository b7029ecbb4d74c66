#include "media/formats/snapshot_format.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr SnapshotForm snapshot_forms[] = {
    {35, false, false},
    {39, false, true},
    {353, true, false},
    {359, true, true},
};

// Where the fields after the title lie in each variant. The debug variant has
// its 4-byte debug record before the PC and 2 bytes of its own after the
// register block.
struct SectionLayout {
  size_t pc;
  size_t registers;  // X, Y, U, S, a spare byte, DP, B, A
  size_t rest;       // CC onwards, to the end of the section
};
constexpr SectionLayout ordinary_layout = {33, 35, 47};
constexpr SectionLayout debug_layout = {37, 39, 53};
constexpr size_t register_block_size = 12;

constexpr uint8_t debug_record_marker[] = {0x00, 0x01};
constexpr uint8_t debug_only_filler[] = {0x00, 0x00};

void append_word(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Byte by byte: GCC 12's -O3 misreads a ranged insert here as overrunning its buffer.
void append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) out.push_back(byte);
}

}  // namespace

const SnapshotForm* snapshot_form_for_length(size_t length) {
  for (const SnapshotForm& form : snapshot_forms) {
    if (form.length == length) return &form;
  }
  return nullptr;
}

std::array<uint8_t, pak_block_header_size> pak_block_header(uint16_t length, uint16_t address) {
  return {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)};
}

SnapshotTitle snapshot_title(std::string_view file_name) {
  SnapshotTitle title{};
  const size_t kept = std::min(file_name.size(), snapshot_title_text_length);
  for (size_t i = 0; i < kept; ++i) {
    title[i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(file_name[i])));
  }
  return title;
}

std::vector<uint8_t> snapshot_short_section(const SnapshotTitle& title, uint16_t pc,
                                            std::optional<uint16_t> debug_address) {
  std::vector<uint8_t> section(title.begin(), title.end());
  if (debug_address) {
    append(section, debug_record_marker);
    append_word(section, *debug_address);
  }
  append_word(section, pc);
  return section;
}

std::optional<std::vector<uint8_t>> snapshot_other_variant(std::span<const uint8_t> section) {
  const SnapshotForm* found = snapshot_form_for_length(section.size());
  if (!found) return std::nullopt;
  const SnapshotForm& form = *found;
  const SectionLayout& from = form.debug ? debug_layout : ordinary_layout;
  const auto pc = section.subspan(from.pc, 2);

  std::vector<uint8_t> out(section.begin(), section.begin() + snapshot_title_size);
  if (!form.debug) {
    append(out, debug_record_marker);
    append(out, pc);
  }
  append(out, pc);
  if (form.long_form) {
    append(out, section.subspan(from.registers, register_block_size));
    if (!form.debug) append(out, debug_only_filler);
    append(out, section.subspan(from.rest));
  }
  return out;
}
