// The cassette recorder, played from and recorded to cassette files.
//
// The ROM keeps the name of the tape file at $01D2-$01D9; every write there
// is copied into tape_name by the bus. Reading looks for the file in
// "cassette\archive\", "cassette\games\" and "cassette\", in that order;
// recording always goes to "cassette\", into a temporary file that takes the
// place of the tape file when the recording is closed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "media/formats/cassette_format.h"
#include "platform/dos.h"

enum class CassetteMode : uint8_t { Closed, Reading, Writing };

struct VirtualCassette {
  CassetteMode mode = CassetteMode::Closed;
  // An open found no file or could not create one, or a recording could not
  // be written; no open is tried again until the next close.
  bool failed = false;
  std::FILE* file = nullptr;
  // Where a recording goes when it is closed.
  DosReplacement recording;
  // The bits of the last file byte not yet delivered, in the low bits; all
  // ones once the end of a file was met, so that the missing bits read as ones.
  int16_t bit_buffer = 0;
  // How many bits of bit_buffer the bit reads have still to deliver (0-8).
  uint8_t bits_left = 0;
  uint8_t tape_name[tape_name_length] = {};
  // The file name made at the last open attempt.
  std::string last_dos_name = "None";
};

// The ROM's cassette routines, done here on the processor's registers:
// the next recorded bit into the carry flag, the next byte into A (at the bit
// phase the bit reads have reached), and A appended to the output file.
void cassette_read_bit();
void cassette_read_byte();
void cassette_write_byte();
// Closes the cassette file: with force set whatever its mode, without it only
// a recording whose end-of-file block the ROM has set up. Clears failed,
// unless the recording it closes cannot be put in place.
void cassette_close(bool force);
