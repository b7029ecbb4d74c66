// Program file headers: every field comes from its own bytes, the 16-bit
// ones high byte first.
#include <span>

#include "media/formats/program_file.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs shorter than a header are skipped; otherwise each decoded field is compared with the
  // input byte at its own offset.
  if (size < dgn_header_size) return 0;
  const DgnHeader header = dgn_header_decode(std::span<const uint8_t, dgn_header_size>(data, dgn_header_size));
  FUZZ_CHECK(header.signature == data[0]);
  // The name is checked across the whole array, byte for byte, so no terminator is assumed.
  for (size_t i = 0; i < sizeof header.name; ++i) FUZZ_CHECK(header.name[i] == data[dgn_name_offset + i]);
  FUZZ_CHECK(header.file_type == data[dgn_file_type_offset]);
  FUZZ_CHECK(header.unused == data[dgn_unused_offset]);
  FUZZ_CHECK(header.distributed_flag == data[dgn_distributed_flag_offset]);
  // Address fields are high byte first: bytes 0x12, 0x34 at the offset must decode as 0x1234.
  FUZZ_CHECK(header.exec_address == (data[dgn_exec_address_offset] << 8 | data[dgn_exec_address_offset + 1]));
  FUZZ_CHECK(header.load_address == (data[dgn_load_address_offset] << 8 | data[dgn_load_address_offset + 1]));
  return 0;
}
