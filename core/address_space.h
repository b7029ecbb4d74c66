// DEVELOPERS: read /work/main/DEVELOPERS.md (owner rules, how to share this tree) before writing code here.
// The emulated 64 KB address space: RAM, ROM, cartridge area, the 64 KB
// machines' upper RAM bank and second ROM, and the I/O page.
#pragma once
#include <cstdint>
#include "core/machine_config.h"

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
