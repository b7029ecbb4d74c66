#include "media/snapshot_loader.h"

#include <cstdio>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "media/formats/snapshot_format.h"
#include "platform/dos.h"

namespace {

constexpr const char* kSnapshotFile = "snapshot.pak";
// A machine without upper RAM has no memory above $8000 to take a block; the
// block's last byte lands here instead.
constexpr uint16_t kNoUpperRamLastByte = 0xFFED;

// The debug variant adds a 4-byte record after the title and 2 bytes after the
// registers of the long form.
constexpr int kDebugRecordSize = 4;
constexpr int kDebugRegisterExtra = 2;
constexpr int kSkippedAfterRegisters = 2;
constexpr int kSkippedAfterCc = 8;
// From the byte after the display start address to the video mode byte.
constexpr int kSkippedBeforeVideoMode = 290;

// The SAM mode that shows each VDG mode (bits 7-4 of the video mode byte).
constexpr uint8_t kSamModeForVdgMode[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 3, 4, 5, 6, 6};
static_assert(sizeof kSamModeForVdgMode == 16);

// A file that has ended reads as the low byte of the end-of-file value, $FF.
uint8_t next_byte(std::FILE* file) { return static_cast<uint8_t>(std::fgetc(file)); }

uint16_t next_word(std::FILE* file) {
  const uint8_t low = next_byte(file);
  return static_cast<uint16_t>(next_byte(file) << 8 | low);
}

void skip(std::FILE* file, long count) {
  for (; count > 0; --count) std::fgetc(file);
}

// The block goes straight into the arrays, past ROM protection, the I/O page
// and the display. Bytes with no storage (above $FFEF, beyond the upper RAM)
// are read and dropped.
void load_memory_block(std::FILE* file, uint16_t address, uint16_t length) {
  uint8_t* target = bus.address_space.get();
  uint32_t size = kAddressSpaceSize;
  uint32_t index = address;
  for (uint32_t left = length; left > 0; --left) {
    if (target == bus.address_space.get() && index == kUpperHalf) {
      if (!machine_profile().has_upper_ram) {
        skip(file, left - 1);
        bus.address_space[kNoUpperRamLastByte] = next_byte(file);
        return;
      }
      target = bus.upper_ram.get();
      size = bus.upper_ram.get() ? kUpperRamSize : 0;
      index = 0;
    }
    const uint8_t byte = next_byte(file);
    if (index < size) target[index] = byte;
    ++index;
  }
}

// The top of the ROM's stack is made the return address to BASIC's command
// loop, where a loaded program that ends with RTS returns.
void prepare_return_address() {
  cpu.s = static_cast<uint16_t>(bus.address_space[kRomStackWord] << 8 | bus.address_space[kRomStackWord + 1]);
  cpu.dp = 0;
  const uint16_t command_loop = machine_profile().snapshot_return;
  mem_write(cpu.s, static_cast<uint8_t>(command_loop >> 8));
  mem_write(static_cast<uint16_t>(cpu.s + 1), static_cast<uint8_t>(command_loop));
}

void apply_video_mode(uint8_t mode_byte) {
  const uint8_t mode = mode_byte & 0xF8;
  sam.sam_video_mode = kSamModeForVdgMode[mode >> 4];
  uint8_t& vdg = bus.address_space[kPia1DataB];
  vdg = static_cast<uint8_t>((vdg & 0x07) | mode);
  display_set_vdg(vdg);
}

// The long form's registers and display state; x_low is its first byte.
void load_long_form(std::FILE* file, uint8_t x_low, bool debug) {
  cpu.x = static_cast<uint16_t>(next_byte(file) << 8 | x_low);
  cpu.y = next_word(file);
  cpu.u = next_word(file);
  cpu.s = next_word(file);
  skip(file, 1);
  cpu.dp = next_byte(file);
  cpu.b = next_byte(file);
  cpu.a = next_byte(file);
  skip(file, kSkippedAfterRegisters + (debug ? kDebugRegisterExtra : 0));
  cc_unpack(next_byte(file));
  skip(file, kSkippedAfterCc);
  sam.display_base = next_word(file);
  skip(file, kSkippedBeforeVideoMode);
  const int mode_byte = std::fgetc(file);
  if (mode_byte != EOF) apply_video_mode(static_cast<uint8_t>(mode_byte));
  display_init(false);
}

void load_from(std::FILE* file) {
  const uint16_t length = next_word(file);
  const uint16_t address = next_word(file);
  load_memory_block(file, address, length);
  // The debug-format option, not the file, says which variant this is.
  const bool debug = options.snapshot_debug_format;
  skip(file, snapshot_title_size + (debug ? kDebugRecordSize : 0));
  prepare_return_address();
  cpu.pc = next_word(file);
  const int first_long_byte = std::fgetc(file);
  if (first_long_byte == EOF) return;  // the short form ends with the PC
  load_long_form(file, static_cast<uint8_t>(first_long_byte), debug);
}

}  // namespace

void load_snapshot() {
  std::FILE* file = dos_open_existing(kSnapshotFile);
  if (!file) return;
  load_from(file);
  std::fclose(file);
}
