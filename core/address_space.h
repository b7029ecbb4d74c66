// The emulated 64 KB address space: RAM, ROM, cartridge area, the 64 KB
// machines' upper RAM bank and second ROM, and the I/O page.
#pragma once
#include <cstdint>
#include "core/bus_state.h"
#include "core/machine.h"
#include "core/machine_profile.h"
#include "hardware/video_display.h"


uint8_t mem_read(uint16_t addr);
void mem_write(uint16_t addr, uint8_t value);

// The bytes the bus watches below the upper half (cursor address, letter case
// flag, tape name) all lie below this address.
constexpr uint16_t kSideChannelLimit = 0x0200;

inline bool is_side_channel_byte(uint16_t addr) {
  return addr == kCursorAddressHigh || addr == kCursorAddressLow || addr == kCaseFlagAddress ||
         (addr >= kTapeNameStart && addr <= kTapeNameEnd);
}

// Remakes the page tables if the memory blocks, the SAM's map, the Dragon
// 64's ROM select or the shown video window changed since they were made.
void bus_refresh_pages();

// Fast paths for the processor, with the same effect as mem_read and mem_write.
// A page without a pointer (the I/O page, or tables not made yet) takes the
// full path. Below plain_read_limit the bytes are read without the table's
// extra load in the way.
inline uint8_t bus_read(uint16_t addr) {
  if (addr < bus.plain_read_limit) [[likely]] return bus.address_space[addr];
  const uint8_t* page = bus.read_pages[addr >> kPageShift];
  if (page) [[likely]] return page[addr & kPageOffsetMask];
  return mem_read(addr);
}

// A big-endian word: high byte first, then the byte after it (16-bit wrap).
inline uint16_t read_word(uint16_t addr) {
  const uint8_t high = bus_read(addr);
  const uint8_t low = bus_read(static_cast<uint16_t>(addr + 1));
  return static_cast<uint16_t>(high << 8 | low);
}

// The shown window may run past $FFFF and on from $0000 (a graphics screen
// near the top of memory), so the test measures from display_start with 16-bit wrap.
inline bool in_display_window(uint16_t addr) {
  return static_cast<uint16_t>(addr - display.display_start) <=
         static_cast<uint16_t>(display.display_end - display.display_start);
}

// RAM below $8000 is the same on every machine and map; writes need the full
// path only for the shown video window and the side-channel bytes. Pages
// with a pointer hold neither; the RAM of the others is written here, with
// the video screen's changed bytes drawn before they are stored.
inline void bus_write(uint16_t addr, uint8_t value) {
  uint8_t* page = bus.write_pages[addr >> kPageShift];
  if (page) [[likely]] {
    page[addr & kPageOffsetMask] = value;
    return;
  }
  if (addr < kUpperHalf && (addr >= kSideChannelLimit || !is_side_channel_byte(addr))) {
    if (in_display_window(addr) && bus.address_space[addr] != value) render_byte(value, addr);
    bus.address_space[addr] = value;
    return;
  }
  mem_write(addr, value);
}
