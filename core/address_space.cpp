#include "core/address_space.h"

#include "core/machine_profile.h"
#include "core/main_loop.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "media/virtual_cassette.h"
#include "core/machine.h"


namespace {

bool all_ram_map() { return machine_profile().has_upper_ram && bus.map_type == 1; }

}  // namespace

uint8_t mem_read(uint16_t addr) {
  if (addr >= kIoPage) return io_read(addr);
  if (addr < kUpperHalf) return bus.address_space[addr];
  return upper_half_read(addr);
}

void mem_write(uint16_t addr, uint8_t value) {
  // The display draws the new byte before it is stored, and only when it changes.
  if (in_display_window(addr) && addr < kAddressSpaceSize && bus.address_space[addr] != value) {
    render_byte(value, addr);
  }

  if (addr >= kTapeNameStart && addr <= kTapeNameEnd) {
    cassette.tape_name[addr - kTapeNameStart] = value;
  } else if (addr == kCaseFlagAddress) {
    bus.case_flag = value;
  } else if (addr >= kIoPage) {
    io_write(addr, value);
  }

  // ROM and cartridge areas are write-protected; the I/O page stores its own bytes.
  if (addr < kUpperHalf) {
    bus.address_space[addr] = value;
  } else if (all_ram_map() && addr < kIoPage) {
    bus.upper_ram[addr - kUpperHalf] = value;
  }

  if (!trace_on && (addr == kCursorAddressHigh || addr == kCursorAddressLow)) place_cursor();
}
