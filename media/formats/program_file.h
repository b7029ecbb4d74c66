// Program and ROM image files (.DGN): a 16-byte header saying where the data
// belong and where a program in them starts, then the data up to the end of
// the file. The header's 16-bit fields are big-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

constexpr uint8_t dgn_signature = 0xA1;
constexpr uint8_t dgn_machine_code_type = 2;
constexpr size_t dgn_header_size = 16;

// Byte offsets of the header fields.
constexpr size_t dgn_name_offset = 1;
constexpr size_t dgn_file_type_offset = 9;
constexpr size_t dgn_unused_offset = 10;
constexpr size_t dgn_distributed_flag_offset = 11;
constexpr size_t dgn_exec_address_offset = 12;
constexpr size_t dgn_load_address_offset = 14;

struct DgnHeader {
  uint8_t signature = 0;
  uint8_t name[8] = {};
  uint8_t file_type = 0;
  uint8_t unused = 0;
  uint8_t distributed_flag = 0;  // non-zero marks a distributed-format file
  uint16_t exec_address = 0;
  uint16_t load_address = 0;
};

DgnHeader dgn_header_decode(std::span<const uint8_t, dgn_header_size> bytes);
