/*
 * Tests the snapshot format helpers: finding a form from its length alone, the little-endian pak
 * block header, the upper-cased title, the short section, and conversion between the ordinary and
 * debug variants. A debug snapshot inserts a four-byte record after the title: 00 01 and then a
 * word. In the long form it also adds two bytes after the twelve register bytes.
 * snapshot_other_variant is checked in both directions on each form.
 */
#include "media/formats/snapshot_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The byte values wrap modulo 256, so the 306 bytes counted from $80 pass $FF and reach $00 at
// index 128.
std::vector<uint8_t> counting_bytes(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// The expected title is the text followed by zeros out to snapshot_title_size; resize would cut
// any longer text.
std::vector<uint8_t> title_bytes(const std::string& text) {
  std::vector<uint8_t> title = bytes_of(text);
  title.resize(snapshot_title_size, 0);
  return title;
}

TEST(SnapshotForm, IsKnownByLengthAlone) {
  struct Case {
    size_t length;
    bool known;
    bool long_form;
    bool debug;
  };
  // Only these four exact lengths are recognised. 35 is a 33-byte title plus the 2-byte PC, and 39
  // adds the 4-byte debug record. 353 and 359 are the long forms whose sizes the last test
  // asserts. Neighbours such as 34 and 36 are rejected.
  const std::vector<Case> cases = {{35, true, false, false}, {39, true, false, true},
                                   {353, true, true, false}, {359, true, true, true},
                                   {0, false, false, false},  {34, false, false, false},
                                   {36, false, false, false}, {400, false, false, false}};
  for (const Case& c : cases) {
    const SnapshotForm* form = snapshot_form_for_length(c.length);
    ASSERT_EQ(form != nullptr, c.known) << c.length;
    if (!form) continue;
    EXPECT_EQ(form->long_form, c.long_form) << c.length;
    EXPECT_EQ(form->debug, c.debug) << c.length;
  }
}

TEST(PakBlockHeader, IsLittleEndian) {
  // $0468 comes out as 68 04 and $C000 as 00 C0, low byte first.
  const auto header = pak_block_header(0x0468, 0xC000);
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()),
            (std::vector<uint8_t>{0x68, 0x04, 0x00, 0xC0}));
}

TEST(SnapshotTitle, IsTheNameInUpperCaseCutTo32AndZeroPadded) {
  struct Case {
    std::string file_name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"game.cas", "GAME.CAS"},
      {"../Dir/x1.dgn", "../DIR/X1.DGN"},
      {std::string(40, 'a'), std::string(32, 'A')},
      {"", ""},
  };
  // The 40-character name is cut to 32 letters, and the empty name gives a title of zeros only.
  for (const Case& c : cases) {
    const SnapshotTitle title = snapshot_title(c.file_name);
    EXPECT_EQ(std::vector<uint8_t>(title.begin(), title.end()), title_bytes(c.text)) << c.file_name;
  }
}

TEST(SnapshotShortSection, OrdinaryAndDebug) {
  const SnapshotTitle title = snapshot_title("GAME.CAS");
  EXPECT_EQ(snapshot_short_section(title, 0xC000, std::nullopt),
            concat({title_bytes("GAME.CAS"), {0x00, 0xC0}}));
  // With a debug address, the record 00 01 followed by that address, $C080 stored as 80 C0, comes
  // between the title and the PC.
  EXPECT_EQ(snapshot_short_section(title, 0xC000, 0xC080),
            concat({title_bytes("GAME.CAS"), {0x00, 0x01, 0x80, 0xC0, 0x00, 0xC0}}));
}

TEST(SnapshotOtherVariant, ShortOrdinaryGainsADebugRecordHoldingThePc) {
  const auto ordinary = concat({title_bytes("T"), {0xCD, 0xAB}});
  const auto debug = concat({title_bytes("T"), {0x00, 0x01, 0xCD, 0xAB, 0xCD, 0xAB}});
  EXPECT_EQ(snapshot_other_variant(ordinary), debug);
  EXPECT_EQ(snapshot_other_variant(debug), ordinary);
}

TEST(SnapshotOtherVariant, ShortDebugDropsItsRecordWhateverItHolds) {
  const auto debug = concat({title_bytes("T"), {0x00, 0x01, 0x80, 0xC0, 0x00, 0xC0}});
  const auto ordinary = concat({title_bytes("T"), {0x00, 0xC0}});
  EXPECT_EQ(snapshot_other_variant(debug), ordinary);
  // Converting back fills the record with a copy of the PC, so the $C080 it held before is lost.
  EXPECT_EQ(snapshot_other_variant(ordinary),
            concat({title_bytes("T"), {0x00, 0x01, 0x00, 0xC0, 0x00, 0xC0}}));
}

// The long form: everything after the 12 register bytes moves by the 4-byte
// debug record and the 2 debug-only bytes.
TEST(SnapshotOtherVariant, LongFormsMoveTheFieldsAfterTheRegisters) {
  const auto title = title_bytes("LONG");
  const std::vector<uint8_t> pc = {0x34, 0x12};
  const auto registers = counting_bytes(12, 0x40);
  const auto rest = counting_bytes(306, 0x80);  // CC at its start, the video mode byte 303 on
  const auto ordinary = concat({title, pc, registers, rest});
  const auto debug = concat({title, {0x00, 0x01}, pc, pc, registers, {0x00, 0x00}, rest});
  ASSERT_EQ(ordinary.size(), 353u);
  ASSERT_EQ(debug.size(), 359u);

  EXPECT_EQ(snapshot_other_variant(ordinary), debug);
  EXPECT_EQ(snapshot_other_variant(debug), ordinary);

  // Offsets 51 and 52 are the two debug-only bytes: 33 title, 4 record, 2 PC and 12 register bytes
  // come before them. They are dropped whatever they hold.
  auto debug_with_own_bytes = debug;
  debug_with_own_bytes[51] = 0xEE;
  debug_with_own_bytes[52] = 0xEF;
  EXPECT_EQ(snapshot_other_variant(debug_with_own_bytes), ordinary);
}

}  // namespace
