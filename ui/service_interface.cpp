#include "ui/service_interface.h"

#include "core/address_space.h"
#include "core/machine.h"

namespace {

bool signature_present() { return bus.address_space[0xFFEE] == 0x50 && bus.address_space[0xFFEF] == 0x43; }

}  // namespace

// Without the "PC" signature the two addresses read as the ROM bytes below them.
// The services themselves come with the emulator's service screens; until
// then a signed call reports an unknown function.
uint8_t service_call(bool register_mode) {
  if (!signature_present()) return bus.address_space[register_mode ? 0xBFEE : 0xBFEF];
  return 0xFF;
}
