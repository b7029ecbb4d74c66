// The emulated joysticks and fire buttons, from the PC game port, the mouse
// or the cursor keys.
#pragma once
#include <cstdint>

struct JoystickState {
  uint32_t joy_x = 63;
  uint32_t joy_y = 63;
  uint8_t joy_read_count = 28;
  bool joy_digital = false;
  // The smallest and largest raw game-port readings seen since start.
  uint16_t joy_min_x = 10000, joy_min_y = 10000;
  uint16_t joy_max_x = 0, joy_max_y = 0;
  // Mouse detection runs once: both false until then.
  bool mouse_absent = false;
  bool mouse_ready = false;
  uint32_t fields_since_button_read = 0;
};

// Samples the position into joy_x and joy_y and writes the four joystick
// bytes (X, Y, X, Y) from addr.
void joystick_update(uint16_t addr);
// A program's read of $FF00: the buttons at most every other field, the
// position every joy_rate reads.
void buttons_sample();
void joystick_sample();
// Advances the button sampling counter; called once per field.
void joystick_field();
// Rewrites the button byte $FF1F (bit 0 and bit 1, 0 = pressed).
void buttons_update();
// Whether a mouse driver is there; the first call resets it and sets its ranges.
bool mouse_detect();
// Digital joysticks read only their ends and middle; analogue ones the whole range.
void set_joystick_digital(bool digital);
