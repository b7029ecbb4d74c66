#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/pc_screen.h"

GraphicsState graphics;

namespace {

// The EGA's power-on palette: the sixteen colours of the text screen.
constexpr uint8_t kDefaultPalette[kPaletteEntries] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {kGraphicsOk, "No error"},
    {kGraphicsNotInitialised, "(BGI) graphics not installed"},
    {kGraphicsNotDetected, "Graphics hardware not detected"},
    {kGraphicsDriverNotFound, "Device driver file not found"},
    {kGraphicsInvalidDriver, "Invalid device driver file"},
    {kGraphicsInvalidMode, "Invalid graphics mode for selected driver"},
};

void plot_point(int x, int y) { graphics_horizontal_line(x, x, y); }

// Any other line, one point at a time (Bresenham).
void general_line(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot_point(x1, y1);
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

}  // namespace

int graphics_register_driver() {
  graphics.registered = true;
  return 0;
}

void graphics_detect(int* driver, int* mode) {
  *driver = kVgaDriver;
  *mode = kVgaLowMode;
}

void graphics_init(int driver, int mode) {
  if (!graphics.registered) {
    graphics.last_error = kGraphicsDriverNotFound;
    return;
  }
  if (driver != kVgaDriver) {
    graphics.last_error = kGraphicsInvalidDriver;
    return;
  }
  if (mode != kVgaLowMode) {
    graphics.last_error = kGraphicsInvalidMode;
    return;
  }
  graphics.open = true;
  pc_screen.kind = ScreenKind::Graphics;
  std::memset(pc_screen.pixels, 0, sizeof pc_screen.pixels);
  std::memcpy(pc_screen.palette, kDefaultPalette, sizeof kDefaultPalette);
  graphics_set_viewport(0, 0, kGraphicsWidth - 1, kGraphicsHeight - 1, true);
  graphics.colour = 15;
}

int graphics_result() {
  const int code = graphics.last_error;
  graphics.last_error = kGraphicsOk;
  return code;
}

const char* graphics_error_text(int code) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.code == code) return entry.text;
  return "Graphics error";
}

// Back to the text mode the PC had before, which starts out cleared.
void graphics_close() {
  graphics.open = false;
  pc_screen.kind = ScreenKind::Text;
  for (auto& row : pc_screen.cells)
    for (TextCell& cell : row) cell = {' ', 7};
}

void graphics_set_viewport(int left, int top, int right, int bottom, bool clip) {
  graphics.view_left = std::clamp(left, 0, kGraphicsWidth - 1);
  graphics.view_top = std::clamp(top, 0, kGraphicsHeight - 1);
  graphics.view_right = std::clamp(right, graphics.view_left, kGraphicsWidth - 1);
  graphics.view_bottom = std::clamp(bottom, graphics.view_top, kGraphicsHeight - 1);
  graphics.clip = clip;
  graphics.clip_left = clip ? graphics.view_left : 0;
  graphics.clip_top = clip ? graphics.view_top : 0;
  graphics.clip_right = clip ? graphics.view_right : kGraphicsWidth - 1;
  graphics.clip_bottom = clip ? graphics.view_bottom : kGraphicsHeight - 1;
}

void graphics_set_background(int colour_index) {
  if (!graphics.open) return;
  // Index 0 is the background: its palette entry takes the colour of the entry named.
  pc_screen.palette[0] = pc_screen.palette[colour_index & 15];
}

void graphics_set_palette(int entry, int ega_colour) {
  if (entry < 0 || entry >= kPaletteEntries) return;
  pc_screen.palette[entry] = static_cast<uint8_t>(ega_colour & 0x3F);
}

void graphics_sloped_line(int x1, int y1, int x2, int y2) {
  if (graphics.open) general_line(x1, y1, x2, y2);
}

void graphics_reset() { graphics = GraphicsState{}; }
