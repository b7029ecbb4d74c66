// Cassette files: the bits of one tape side in recording order, eight to a
// byte with the first bit in bit 0, and no header of their own. The emulated
// ROM writes leaders, sync bytes, blocks and checksums; the programs working
// on the files only look for the byte values below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

constexpr uint8_t cassette_leader_byte = 0x55;
constexpr uint8_t cassette_sync_byte = 0x3C;
constexpr uint8_t cassette_header_block_type = 0x00;
constexpr uint8_t cassette_end_of_file_block_type = 0xFF;

// Payload bytes 0 to 7 of a header block: the tape file name, padded with spaces.
constexpr size_t tape_name_length = 8;

// The host file name of a tape file name: each character upper-cased and
// anything the DOS file system would not take turned into "_", trailing "_"
// dropped (but never the first character), then the extension appended.
// "my prog " with ".CAS" gives "MY_PROG.CAS".
std::string cassette_dos_name(std::span<const uint8_t, tape_name_length> tape_name,
                              const char* extension);

// The checksum byte of a header block: the low 8 bits of the length byte plus
// every payload byte (the block type, $00, adds nothing).
uint8_t header_block_checksum(std::span<const uint8_t> payload);
