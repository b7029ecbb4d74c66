// A machine for the fuzz targets that run emulated code: the headless
// frontend and the three memory blocks, made once for the process.
#pragma once
#include <cstdlib>
#include <memory>

#include "core/machine.h"
#include "core/memory_map.h"
#include "platform/frontend.h"

inline void fuzz_machine_set_up() {
  if (bus.address_space) return;
  setenv("ORVELLE_FRONTEND", "headless", 1);
  frontend_start();
  bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
  bus.upper_ram = std::make_unique<uint8_t[]>(kUpperRamSize);
  bus.second_rom = std::make_unique<uint8_t[]>(kSecondRomSize);
}
