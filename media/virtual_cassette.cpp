#include "media/virtual_cassette.h"

#include <algorithm>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine.h"
#include "core/memory_map.h"
#include "platform/dos.h"


namespace {

// Searched in this order when a tape is played.
constexpr const char* kReadDirectories[] = {"cassette\\archive\\", "cassette\\games\\", "cassette\\"};
constexpr const char* kWriteDirectory = "cassette\\";
constexpr const char* kExtension = ".CAS";

// The name an open leaves behind, so that a later open with no new name
// captured in between uses DEFAULT.CAS.
constexpr uint8_t kDefaultTapeName[] = {'D', 'E', 'F', 'A', 'U', 'L', 'T', ' '};
static_assert(sizeof kDefaultTapeName == tape_name_length);

constexpr int16_t kEndOfTape = -1;

std::string take_dos_name() {
  cassette.last_dos_name = cassette_dos_name(cassette.tape_name, kExtension);
  std::copy(std::begin(kDefaultTapeName), std::end(kDefaultTapeName), cassette.tape_name);
  return cassette.last_dos_name;
}

void forget_file() {
  cassette.file = nullptr;
  cassette.mode = CassetteMode::Closed;
}

// A recording takes the place of the tape file it was made for; if it cannot,
// the old tape stays as it was and the cassette fails.
void close_file() {
  if (cassette.mode == CassetteMode::Writing) {
    if (!dos_replace_commit(cassette.recording)) cassette.failed = true;
  } else {
    std::fclose(cassette.file);
  }
  forget_file();
}

void cassette_open_read() {
  if (cassette.failed) return;
  const std::string name = take_dos_name();
  for (const char* directory : kReadDirectories) {
    cassette.file = dos_open_existing((directory + name).c_str());
    if (cassette.file) {
      cassette.mode = CassetteMode::Reading;
      return;
    }
  }
  cassette.failed = true;
}

void cassette_open_write() {
  if (cassette.failed) return;
  if (!dos_replace_begin((kWriteDirectory + take_dos_name()).c_str(), cassette.recording)) {
    cassette.failed = true;
    return;
  }
  cassette.file = cassette.recording.file;
  cassette.mode = CassetteMode::Writing;
}

// Playing stops a recording; a tape not yet open is looked for.
void make_ready_to_read() {
  if (cassette.mode == CassetteMode::Writing) close_file();
  if (cassette.mode == CassetteMode::Closed) cassette_open_read();
}

// The next file byte into bit_buffer; false, with bit_buffer all ones, when
// there is none: no file to read, or its end (which closes it).
bool next_file_byte() {
  if (cassette.mode == CassetteMode::Reading) {
    const int byte = std::fgetc(cassette.file);
    if (byte != EOF) {
      cassette.bit_buffer = static_cast<int16_t>(byte);
      return true;
    }
    close_file();  // a read error ends the tape like its end does
  }
  cassette.bit_buffer = kEndOfTape;
  return false;
}

bool recording_ended() {
  return cassette.mode == CassetteMode::Writing &&
         bus.address_space[kCassetteBlockType] == cassette_end_of_file_block_type;
}

}  // namespace

void cassette_read_bit() {
  if (cassette.bits_left == 0) {
    make_ready_to_read();
    // Without a file the bits come from what the buffer holds.
    if (cassette.mode == CassetteMode::Reading && next_file_byte()) cassette.bits_left = 8;
  }
  cpu.c = cassette.bit_buffer & 1;
  cassette.bit_buffer = static_cast<int16_t>(cassette.bit_buffer >> 1);
  if (cassette.bits_left > 0) --cassette.bits_left;
}

// The bits still in the buffer are the low bits of the byte, the next file
// byte supplies the rest, and its bits left over stay in the buffer: a
// recording whose bytes straddle the file's bytes is read at the phase the
// ROM found its sync byte at. Where there are no more bits (the end of the
// file, or no file to read) they read as ones.
void cassette_read_byte() {
  make_ready_to_read();
  const int shift = cassette.bits_left;
  // Only the bits not yet delivered: the ones left by the end of the last file
  // do not spill into the first byte of the next.
  const int held = cassette.bit_buffer & ((1 << shift) - 1);
  next_file_byte();
  const unsigned next_bits = static_cast<unsigned>(cassette.bit_buffer) << shift;
  cpu.a = static_cast<uint8_t>(held | (next_bits & 0xFF));
  cassette.bit_buffer = static_cast<int16_t>(cassette.bit_buffer >> (8 - shift));
}

void cassette_write_byte() {
  if (cassette.mode == CassetteMode::Reading) close_file();
  if (cassette.mode == CassetteMode::Closed) cassette_open_write();
  if (cassette.mode != CassetteMode::Writing) return;  // the byte is lost
  if (std::fputc(cpu.a, cassette.file) == EOF) {
    // The disk is full or failing: the recording is given up and the old tape kept.
    dos_replace_abandon(cassette.recording);
    forget_file();
    cassette.failed = true;
  }
}

// The ROM calls its close routine between blocks too; a recording stays open
// until the ROM has set up its end-of-file block, and a tape being played
// stays open until its end or a forced close.
void cassette_close(bool force) {
  cassette.failed = false;
  if (cassette.mode == CassetteMode::Closed) return;
  if (force || recording_ended()) close_file();
}
