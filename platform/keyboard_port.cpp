#include "platform/keyboard_port.h"

#include "platform/bios.h"

namespace {

constexpr uint8_t kGreyPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;

struct KeyboardPort {
  KeyHandler vector = bios_keyboard_interrupt;
  uint8_t data = 0;
  // The typematic: only the last key pressed repeats, and only while held.
  bool repeating = false;
  PcKey repeat_key = {};
  int ms_to_repeat = 0;
};

KeyboardPort port;

void send_key_code(PcKey key, uint8_t code) {
  if (key.grey) keyboard_port_send(kGreyPrefix);
  keyboard_port_send(code);
}

}  // namespace

KeyHandler keyboard_get_vector() { return port.vector; }
void keyboard_set_vector(KeyHandler handler) { port.vector = handler; }
uint8_t keyboard_read_port() { return port.data; }

void keyboard_port_send(uint8_t byte) {
  port.data = byte;
  if (port.vector) port.vector();
}

void keyboard_press(PcKey key) {
  send_key_code(key, key.code);
  port.repeating = true;
  port.repeat_key = key;
  port.ms_to_repeat = kRepeatDelayMs;
}

void keyboard_release(PcKey key) {
  send_key_code(key, key.code | kBreakBit);
  if (port.repeating && port.repeat_key == key) port.repeating = false;
}

// However much time has passed, one repeat at most: a late clock does not burst.
void keyboard_advance_clock(int elapsed_ms) {
  if (!port.repeating) return;
  port.ms_to_repeat -= elapsed_ms;
  if (port.ms_to_repeat > 0) return;
  send_key_code(port.repeat_key, port.repeat_key.code);
  port.ms_to_repeat = kRepeatIntervalMs;
}

void keyboard_tick() { keyboard_advance_clock(kTickMs); }

void keyboard_port_reset() { port = KeyboardPort{}; }
