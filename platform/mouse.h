// The mouse driver: the services a program asks of it (reset and detect,
// show and hide the pointer, position and buttons, ranges, motion counters),
// fed by the frontend with the pointer in the 640x200 screen's coordinates.
#pragma once
#include <cstdint>

// The driver's answer to a reset when it is installed.
constexpr uint16_t kMouseInstalled = 0xFFFF;
constexpr int kMouseButtons = 3;  // left, right, middle

// Button bits as the driver reports them.
constexpr uint8_t kMouseLeft = 0x01;
constexpr uint8_t kMouseRight = 0x02;
constexpr uint8_t kMouseMiddle = 0x04;

// Mickeys per 8 pixels, the driver's default: one mickey per pixel across,
// two per pixel down (the 200-line screen's pixels are twice as tall).
constexpr int kMickeysPer8PixelsX = 8;
constexpr int kMickeysPer8PixelsY = 16;

struct MouseDriver {
  bool installed = false;   // the frontend has a pointing device
  int16_t x = 320, y = 100; // the pointer: the device's place, kept within the ranges
  uint8_t buttons = 0;      // kMouseLeft | kMouseRight | kMouseMiddle
  int16_t min_x = 0, max_x = 639;
  int16_t min_y = 0, max_y = 199;
  int16_t motion_x = 0, motion_y = 0;  // mickeys since the counters were last read
  int pointer_level = -1;   // the pointer shows while this is 0
  int device_x = 320, device_y = 100;  // where the frontend last put the device
};

extern MouseDriver mouse;

struct MouseStatus {
  uint8_t buttons;
  int16_t x, y;
};
struct MouseMotion {
  int16_t horizontal, vertical;
};

// Function 0: resets the driver (pointer hidden, full ranges, counters
// cleared; the pointer stays where the frontend last put the device) and
// answers kMouseInstalled when a mouse is there, else 0.
uint16_t mouse_reset();
// Functions 1 and 2: the pointer shows after as many shows as hides.
void mouse_show_pointer();
void mouse_hide_pointer();
bool mouse_pointer_visible();
// Function 3: position and buttons.
MouseStatus mouse_status();
// Functions 7 and 8: the pointer is kept within these ranges (ends in either order).
void mouse_set_horizontal_range(int16_t a, int16_t b);
void mouse_set_vertical_range(int16_t a, int16_t b);
// Function 11: mickeys moved since the last call, then the counters are cleared.
MouseMotion mouse_motion_counters();

// The frontend's side. A frontend with a pointing device installs the driver
// before the program starts; the pointer then follows the device.
void mouse_install(bool installed);
// The pointer moved to (x, y) of the 640x200 screen; the motion counters
// count the move in mickeys.
void mouse_move_to(int x, int y);
void mouse_set_buttons(uint8_t buttons);
