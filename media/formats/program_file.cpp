#include "media/formats/program_file.h"

#include <algorithm>

namespace {
uint16_t big_endian_word(std::span<const uint8_t, dgn_header_size> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}
}  // namespace

DgnHeader dgn_header_decode(std::span<const uint8_t, dgn_header_size> bytes) {
  DgnHeader header;
  header.signature = bytes[0];
  std::copy_n(bytes.begin() + dgn_name_offset, sizeof header.name, header.name);
  header.file_type = bytes[dgn_file_type_offset];
  header.unused = bytes[dgn_unused_offset];
  header.distributed_flag = bytes[dgn_distributed_flag_offset];
  header.exec_address = big_endian_word(bytes, dgn_exec_address_offset);
  header.load_address = big_endian_word(bytes, dgn_load_address_offset);
  return header;
}
