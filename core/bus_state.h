// The memory behind the emulated address space.
#pragma once
#include <cstdint>
#include <memory>

#include "core/machine_config.h"
#include "core/memory_map.h"

struct BusState {
  std::unique_ptr<uint8_t[]> address_space;  // kAddressSpaceSize bytes
  std::unique_ptr<uint8_t[]> upper_ram;      // Dragon 64 and CoCo only: kUpperRamSize bytes
  std::unique_ptr<uint8_t[]> second_rom;     // Dragon 64 only: kSecondRomSize bytes
  bool second_rom_loaded = false;
  Architecture architecture = Architecture::Dragon32;
  uint8_t map_type = 0;     // 0 ROM map, 1 all-RAM map
  uint8_t case_flag = 0xFF; // last value written to $0149
};
