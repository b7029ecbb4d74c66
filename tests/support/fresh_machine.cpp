#include "support/fresh_machine.h"

#include <memory>

void fresh_machine() {
  machine = Machine{};
  bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
  bus.upper_ram = std::make_unique<uint8_t[]>(kUpperRamSize);
  bus.second_rom = std::make_unique<uint8_t[]>(kSecondRomSize);
  // The one byte $FFFF has no storage, so no write reaches the display.
  display.display_start = 0xFFFF;
  display.display_end = 0xFFFF;
}
