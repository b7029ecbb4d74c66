/*
 * Tests turning an eight-byte tape name into a DOS file name and computing a header block
 * checksum. Each is checked against fixed inputs with their expected results.
 */
#include "media/formats/cassette_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Copies the first tape_name_length characters of the text into a fixed name array, so each case
// string is written out to its full eight characters, padded with spaces, zeros or underscores.
std::array<uint8_t, tape_name_length> tape_name(const std::string& text) {
  std::array<uint8_t, tape_name_length> name{};
  for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<uint8_t>(text[i]);
  return name;
}

TEST(CassetteDosName, MapsEachCharacterAndDropsTrailingFillers) {
  struct Case {
    std::string tape_name;  // exactly 8 characters
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"GAME    ", "GAME.CAS"},
      {"my prog ", "MY_PROG.CAS"},
      {"        ", "_.CAS"},
      {std::string(8, '\0'), "_.CAS"},
      {"A.B     ", "A_B.CAS"},
      {"PART_2__", "PART_2.CAS"},
      {"A_B_____", "A_B.CAS"},
      {"1$(X)   ", "1$(X).CAS"},
      {"#%&'09@Z", "#%&'09@Z.CAS"},          // kept as they are, nothing trailing to drop
      {"*?.\"+/\\:", "_.CAS"},               // punctuation outside # to ) all becomes _
      {"[`{~\x7F\x80\xE9z", "_______Z.CAS"},  // only a to z are upper-cased
      {"_X      ", "_X.CAS"},                // a leading _ is not a trailing one
  };
  // Every case uses the same .CAS extension; the next test shows that the extension is appended
  // exactly as given, in its own case.
  for (const Case& c : cases) {
    EXPECT_EQ(cassette_dos_name(tape_name(c.tape_name), ".CAS"), c.expected) << c.tape_name;
  }
}

TEST(CassetteDosName, AppendsTheExtensionItIsGiven) {
  EXPECT_EQ(cassette_dos_name(tape_name("game    "), ".cas"), "GAME.cas");
}

TEST(HeaderBlockChecksum, IsLengthPlusPayloadInEightBits) {
  const std::vector<uint8_t> payload = {'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', 0x02, 0x00, 0x00,
                                        0xFF, 0xFF, 0x80, 0x00};
  // 15 + 71 + 65 + 77 + 69 + 4 * 32 + 2 + 255 + 255 + 128 = 1065 = $429
  EXPECT_EQ(header_block_checksum(payload), 0x29);

  std::vector<uint8_t> changed = payload;
  // Byte 9 goes from 0 to 1, which raises the sum to 1066, or $42A, so the low eight bits become
  // $2A instead of $29.
  changed[9] = 0x01;
  EXPECT_NE(header_block_checksum(changed), 0x29);
}

TEST(HeaderBlockChecksum, OfAnEmptyPayloadIsZero) { EXPECT_EQ(header_block_checksum({}), 0); }

}  // namespace
