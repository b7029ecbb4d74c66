#include "support/pc_input.h"

#include <cstdlib>

#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"

void reset_pc_input() {
  frontend_stop();
  unsetenv("ORVELLE_KEYS");
  unsetenv("ORVELLE_FIELDS");
  keyboard_port_reset();
  bios_reset();
}

void start_key_script(const char* script) {
  reset_pc_input();
  setenv("ORVELLE_KEYS", script, 1);
  frontend_start();
}
