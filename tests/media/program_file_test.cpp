/*
 * Checks that a 16-byte DGN header decodes into its fields: the signature byte, the
 * eight-character name, the file type, two single bytes, and then the exec and load addresses read
 * high byte first, so $30,$12 becomes $3012.
 */
#include "media/formats/program_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(DgnHeaderDecode, ReadsEveryFieldWithBigEndianAddresses) {
  const std::array<uint8_t, dgn_header_size> bytes = {0xA1, 'C', 'A', 'R', 'T', 'R', 'I', 'G', 'E',
                                                      0x02, 0x77, 0x00, 0x30, 0x12, 0x28, 0x34};
  const DgnHeader header = dgn_header_decode(bytes);
  EXPECT_EQ(header.signature, dgn_signature);
  EXPECT_EQ(std::string(header.name, header.name + 8), "CARTRIGE");
  EXPECT_EQ(header.file_type, dgn_machine_code_type);
  EXPECT_EQ(header.unused, 0x77);
  EXPECT_EQ(header.distributed_flag, 0x00);
  EXPECT_EQ(header.exec_address, 0x3012);
  EXPECT_EQ(header.load_address, 0x2834);
}

}  // namespace
