// The cassette recorder, played from and recorded to cassette files.
#pragma once
#include <cstdint>

enum class CassetteMode : uint8_t { Closed, Reading, Writing };

struct VirtualCassette {
  uint8_t tape_name[8] = {};
  CassetteMode mode = CassetteMode::Closed;
  bool failed = false;
  char last_dos_name[13] = "None";
};

// The ROM's cassette routines, done here on the processor's registers:
// the next recorded bit into the carry flag, the next byte into A, and A
// appended to the output file.
void cassette_read_bit();
void cassette_read_byte();
void cassette_write_byte();
// Closes the cassette file; with force set whatever its mode.
void cassette_close(bool force);
