#include "hardware/io_page.h"

#include "core/address_space.h"

// The register image of $FF00-$FFEF lives in address_space; $FFF0-$FFFF have
// no storage and read as the processor vectors at the top of the main ROM.
// Until the PIAs and the SAM are emulated, every register reads back what was
// last stored in it; the instruction decoder's immediate slot $FFBE-$FFBF is
// such a stored pair.

namespace {

constexpr uint16_t kVectorArea = 0xFFF0;
constexpr uint16_t kVectorRomOffset = 0x4000;  // $FFF0-$FFFF read the ROM's $BFF0-$BFFF

}  // namespace

uint8_t io_read(uint16_t addr) {
  if (addr >= kVectorArea) return bus.address_space[addr - kVectorRomOffset];
  return bus.address_space[addr];
}

void io_write(uint16_t addr, uint8_t value) {
  if (addr >= kVectorArea) return;  // the vectors are ROM
  bus.address_space[addr] = value;
}
