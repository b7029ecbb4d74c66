#include "hardware/keyboard.h"

#include "platform/bios.h"

KeyboardState keyboard;
bool key_hook_active = false;

void install_key_hook() {}
void remove_key_hook() {}
void build_hardware_matrix() {}
void refresh_bios_matrix() {}

// Until the keyboard is complete only the main loop's command keys are translated.
uint8_t read_bios_key(bool) {
  const uint16_t key = bios_read_key();
  switch (key >> 8) {
    case 0x43: return 0x85;
    case 0x44: return 0x86;
    case 0x70: return 0x8B;
  }
  return static_cast<uint8_t>(key & 0xFF);
}

void keyboard_trap() {}
void wait_ctrl_release() {}
