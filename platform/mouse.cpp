#include "platform/mouse.h"

#include <algorithm>
#include <utility>

MouseDriver mouse;

namespace {

constexpr int16_t kScreenRight = 639, kScreenBottom = 199;

int16_t clamp_to(int value, int16_t low, int16_t high) { return static_cast<int16_t>(std::clamp<int>(value, low, high)); }

void keep_pointer_in_ranges() {
  mouse.x = clamp_to(mouse.device_x, mouse.min_x, mouse.max_x);
  mouse.y = clamp_to(mouse.device_y, mouse.min_y, mouse.max_y);
}

void set_range(int16_t a, int16_t b, int16_t& low, int16_t& high) {
  if (a > b) std::swap(a, b);
  low = a;
  high = b;
  keep_pointer_in_ranges();
}

// The counters are 16-bit in the driver; they stop at their limits rather than wrap.
int16_t add_mickeys(int16_t counter, int pixels, int mickeys_per_8_pixels) {
  return clamp_to(counter + pixels * mickeys_per_8_pixels / 8, INT16_MIN, INT16_MAX);
}

}  // namespace

// The device stays where it is and its buttons stay held: the frontend
// reports where the pointer is, not how far it moved.
uint16_t mouse_reset() {
  if (!mouse.installed) return 0;
  const MouseDriver device = mouse;
  mouse = MouseDriver{};
  mouse.installed = true;
  mouse.buttons = device.buttons;
  mouse.device_x = device.device_x;
  mouse.device_y = device.device_y;
  keep_pointer_in_ranges();
  return kMouseInstalled;
}

void mouse_show_pointer() {
  if (mouse.pointer_level < 0) ++mouse.pointer_level;
}

void mouse_hide_pointer() { --mouse.pointer_level; }

bool mouse_pointer_visible() { return mouse.installed && mouse.pointer_level == 0; }

MouseStatus mouse_status() {
  if (!mouse.installed) return {0, 0, 0};
  return {mouse.buttons, mouse.x, mouse.y};
}

void mouse_set_horizontal_range(int16_t a, int16_t b) { set_range(a, b, mouse.min_x, mouse.max_x); }
void mouse_set_vertical_range(int16_t a, int16_t b) { set_range(a, b, mouse.min_y, mouse.max_y); }

MouseMotion mouse_motion_counters() {
  const MouseMotion motion = {mouse.motion_x, mouse.motion_y};
  mouse.motion_x = 0;
  mouse.motion_y = 0;
  return motion;
}

void mouse_install(bool installed) {
  mouse = MouseDriver{};
  mouse.installed = installed;
}

void mouse_move_to(int x, int y) {
  x = std::clamp<int>(x, 0, kScreenRight);
  y = std::clamp<int>(y, 0, kScreenBottom);
  mouse.motion_x = add_mickeys(mouse.motion_x, x - mouse.device_x, kMickeysPer8PixelsX);
  mouse.motion_y = add_mickeys(mouse.motion_y, y - mouse.device_y, kMickeysPer8PixelsY);
  mouse.device_x = x;
  mouse.device_y = y;
  keep_pointer_in_ranges();
}

void mouse_set_buttons(uint8_t buttons) { mouse.buttons = buttons & (kMouseLeft | kMouseRight | kMouseMiddle); }
