#include "hardware/joystick.h"

#include <algorithm>

#include "core/address_space.h"
#include "core/machine_config.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "platform/bios.h"
#include "platform/mouse.h"
#include "core/machine.h"


namespace {

constexpr uint32_t kLow = 0, kCentre = 32, kHigh = 63;
constexpr int kGameAxisX = 0, kGameAxisY = 1;
constexpr uint8_t kKeypad5 = 0x4C;
constexpr uint8_t kBothButtons = 0xFC;
constexpr uint8_t kButtonBits = 0x03;

// The cursor keys that steer the joystick in the hardware-mapped mode.
constexpr uint8_t kKeyUp = 0x48, kKeyLeft = 0x4B, kKeyRight = 0x4D, kKeyDown = 0x50;
constexpr uint8_t kSteeringKeys[] = {kKeyUp, kKeyLeft, kKeyRight, kKeyDown};

// The grey arrow or its keypad twin.
bool arrow_down(uint8_t code) { return key_down(code) || key_down(kGreyKey + code); }

bool steering_key_down() {
  for (uint8_t code : kSteeringKeys)
    if (arrow_down(code)) return true;
  return false;
}

// Right or down wins over left or up when both are held.
uint32_t key_axis(uint8_t high_key, uint8_t low_key) {
  if (arrow_down(high_key)) return kHigh;
  return arrow_down(low_key) ? kLow : kCentre;
}

uint32_t three_way(bool high, bool low) { return high ? kHigh : (low ? kLow : kCentre); }

// One game-port axis scaled to 0-64 against the readings seen so far. The
// arithmetic is wider than 16 bits so that a port reading above 1023 does
// not wrap the product round to a small value.
uint32_t game_port_axis(uint16_t raw, uint16_t& min, uint16_t& max) {
  min = std::min(min, raw);
  max = std::max(max, raw);
  if (max == 0) return kCentre;
  const uint32_t value = (static_cast<uint32_t>(raw - min) << 6) / max;
  if (!joystick.joy_digital) return value;
  return three_way(value >= 50, value < 13);
}

void sample_game_port() {
  joystick.joy_x = game_port_axis(bios_joystick_read(kGameAxisX), joystick.joy_min_x, joystick.joy_max_x);
  joystick.joy_y = game_port_axis(bios_joystick_read(kGameAxisY), joystick.joy_min_y, joystick.joy_max_y);
}

uint32_t pointer_axis(int16_t position, int divisor) {
  return std::min<uint32_t>(static_cast<uint32_t>(std::max<int>(position, 0) / divisor), kHigh);
}

void sample_mouse() {
  if (joystick.joy_digital) {
    const MouseMotion motion = mouse_motion_counters();
    joystick.joy_x = three_way(motion.horizontal > 16, motion.horizontal < -16);
    joystick.joy_y = three_way(motion.vertical > 5, motion.vertical < -5);
    return;
  }
  const MouseStatus status = mouse_status();
  joystick.joy_x = pointer_axis(status.x, 9);
  joystick.joy_y = pointer_axis(status.y, 3);
}

void sample_position() {
  if (key_hook_active && steering_key_down()) {
    joystick.joy_x = key_axis(kKeyRight, kKeyLeft);
    joystick.joy_y = key_axis(kKeyDown, kKeyUp);
  } else if (options.use_pc_joystick) {
    sample_game_port();
  } else if (mouse_detect()) {
    sample_mouse();
  }
}

}  // namespace

void joystick_update(uint16_t addr) {
  sample_position();
  uint8_t* bytes = bus.address_space.get();
  const uint8_t x = static_cast<uint8_t>(joystick.joy_x);
  const uint8_t y = static_cast<uint8_t>(joystick.joy_y);
  bytes[addr] = x;
  bytes[static_cast<uint16_t>(addr + 1)] = y;
  bytes[static_cast<uint16_t>(addr + 2)] = x;
  bytes[static_cast<uint16_t>(addr + 3)] = y;
}

// With no mouse driver the mouse reports no button, so the buttons read as
// not pressed.
void buttons_update() {
  uint8_t& buttons = bus.address_space[kButtonByte];
  if (key_hook_active && key_down(kKeypad5)) {
    buttons = kBothButtons;
  } else if (options.use_pc_joystick) {
    buttons = static_cast<uint8_t>(((bios_joystick_buttons() >> 4) & kButtonBits) | kBothButtons);
  } else {
    buttons = static_cast<uint8_t>(~(mouse_status().buttons & kButtonBits));
  }
}

bool mouse_detect() {
  if (joystick.mouse_absent) return false;
  if (joystick.mouse_ready) return true;
  joystick.mouse_ready = mouse_reset() == kMouseInstalled;
  joystick.mouse_absent = !joystick.mouse_ready;
  if (joystick.mouse_ready) {
    mouse_set_horizontal_range(0, 639);
    mouse_set_vertical_range(0, 199);
  }
  return joystick.mouse_ready;
}

void buttons_sample() {
  if (joystick.fields_since_button_read <= 1) return;
  joystick.fields_since_button_read = 0;
  buttons_update();
}

void joystick_sample() {
  if (joystick.joy_read_count >= options.joy_rate) {
    joystick.joy_read_count = 0;
    joystick_update(kJoystickCopy);
  } else {
    ++joystick.joy_read_count;
  }
}

void joystick_field() {
  if (joystick.fields_since_button_read <= 1) ++joystick.fields_since_button_read;
}

void set_joystick_digital(bool digital) { joystick.joy_digital = digital; }
