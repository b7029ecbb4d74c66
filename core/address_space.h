// The emulated 64 KB address space: RAM, ROM, cartridge area, the 64 KB
// machines' upper RAM bank and second ROM, and the I/O page.
#pragma once
#include <cstdint>
#include "core/machine_config.h"
#include "hardware/video_display.h"

constexpr uint32_t kAddressSpaceSize = 65520;  // $0000-$FFEF; $FFF0-$FFFF have no storage
constexpr uint32_t kUpperRamSize = 32768;
constexpr uint32_t kSecondRomSize = 16384;

struct BusState {
  uint8_t* address_space = nullptr;
  uint8_t* upper_ram = nullptr;   // Dragon 64 and CoCo only
  uint8_t* second_rom = nullptr;  // Dragon 64 only
  Architecture architecture = Architecture::Dragon32;
  uint8_t map_type = 0;     // 0 ROM map, 1 all-RAM map
  uint8_t case_flag = 0xFF; // last value written to $0149
};

extern BusState bus;

uint8_t mem_read(uint16_t addr);
void mem_write(uint16_t addr, uint8_t value);

// Fast paths for the processor, with the same effect as mem_read and mem_write.
// RAM below $8000 is the same on every machine and map; writes need the full
// path only for the shown video window and the side-channel bytes below $0200
// (cursor address, letter case flag, tape name).
inline uint8_t bus_read(uint16_t addr) {
  if (addr < 0x8000) [[likely]] return bus.address_space[addr];
  return mem_read(addr);
}

// The shown window may run past $FFFF and on from $0000 (a graphics screen
// near the top of memory), so the test measures from display_start with 16-bit wrap.
inline bool in_display_window(uint16_t addr) {
  return static_cast<uint16_t>(addr - display.display_start) <=
         static_cast<uint16_t>(display.display_end - display.display_start);
}

inline void bus_write(uint16_t addr, uint8_t value) {
  if (addr >= 0x0200 && addr < 0x8000) [[likely]] {
    // The video screen's changed bytes are drawn before they are stored.
    if (in_display_window(addr) && bus.address_space[addr] != value) render_byte(value, addr);
    bus.address_space[addr] = value;
    return;
  }
  mem_write(addr, value);
}
