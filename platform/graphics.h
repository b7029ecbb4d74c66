// A BGI-style graphics library on the PC screen's 640x200 16-colour framebuffer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc_screen.h"

constexpr int kVgaDriver = 9;
constexpr int kVgaLowMode = 0;  // 640x200, 16 colours

// Error codes, as the library reports them.
enum GraphicsError : int {
  kGraphicsOk = 0,
  kGraphicsNotInitialised = -1,
  kGraphicsNotDetected = -2,
  kGraphicsDriverNotFound = -3,
  kGraphicsInvalidDriver = -4,
  kGraphicsInvalidMode = -10,
};

// Registers the linked VGA driver; a negative result is an error code.
int graphics_register_driver();
// Detects the graphics hardware: the driver number (9 for VGA) and its best mode.
void graphics_detect(int* driver, int* mode);
// Enters graphics: clears the screen, full-screen viewport, default palette.
// The driver must have been registered first.
void graphics_init(int driver, int mode);
// Reads and clears the last error code.
int graphics_result();
const char* graphics_error_text(int code);
// Leaves graphics for the text screen.
void graphics_close();
// Drawing origin and clip rectangle, in screen pixels, inclusive.
void graphics_set_viewport(int left, int top, int right, int bottom, bool clip);
void graphics_set_background(int colour_index);
void graphics_set_palette(int entry, int ega_colour);

// The library's settings. Drawing reads them inline: the emulated graphics
// screen draws every byte it is sent.
struct GraphicsState {
  int last_error = kGraphicsOk;
  bool registered = false;
  bool open = false;
  int view_left = 0, view_top = 0, view_right = kGraphicsWidth - 1, view_bottom = kGraphicsHeight - 1;
  bool clip = true;
  // The rectangle drawing may touch, in screen pixels: the viewport when
  // clipping, else the whole screen.
  int clip_left = 0, clip_top = 0, clip_right = kGraphicsWidth - 1, clip_bottom = kGraphicsHeight - 1;
  uint8_t colour = 15;
};

extern GraphicsState graphics;

inline void graphics_set_colour(int colour_index) { graphics.colour = static_cast<uint8_t>(colour_index & 15); }

// Sets width (at least 1) bytes to colour. Short lines are the common case:
// two overlapping stores of a fixed size cover them, where a call to memset
// would cost more than the stores.
inline void graphics_fill_span(uint8_t* at, int width, uint8_t colour) {
  const uint64_t pattern = 0x0101010101010101ull * colour;
  if (width >= 8) {
    for (int x = 0; x + 8 < width; x += 8) std::memcpy(at + x, &pattern, 8);
    std::memcpy(at + width - 8, &pattern, 8);
  } else if (width >= 4) {
    std::memcpy(at, &pattern, 4);
    std::memcpy(at + width - 4, &pattern, 4);
  } else if (width >= 2) {
    std::memcpy(at, &pattern, 2);
    std::memcpy(at + width - 2, &pattern, 2);
  } else {
    *at = colour;
  }
}

// A horizontal line from x1 to x2 (x1 <= x2) on line y, viewport coordinates, clipped.
inline void graphics_horizontal_line(int x1, int x2, int y) {
  y += graphics.view_top;
  if (y < graphics.clip_top || y > graphics.clip_bottom) return;
  x1 = std::max(x1 + graphics.view_left, graphics.clip_left);
  x2 = std::min(x2 + graphics.view_left, graphics.clip_right);
  if (x1 > x2) return;
  graphics_fill_span(pc_screen.pixels[y] + x1, x2 - x1 + 1, graphics.colour);
}

// Whether drawing is open and the rectangle (viewport coordinates) lies
// wholly inside the region drawing may touch.
inline bool graphics_rectangle_unclipped(int x1, int y1, int x2, int y2) {
  return graphics.open && x1 + graphics.view_left >= graphics.clip_left &&
         x2 + graphics.view_left <= graphics.clip_right && y1 + graphics.view_top >= graphics.clip_top &&
         y2 + graphics.view_top <= graphics.clip_bottom;
}

// The pixel at viewport point (x, y), for a caller that knows it unclipped;
// the pixel below it is kGraphicsWidth further on.
inline uint8_t* graphics_pixel_address(int x, int y) {
  return &pc_screen.pixels[y + graphics.view_top][x + graphics.view_left];
}

// A row of count pixels (palette indexes) from x on line y, viewport
// coordinates, clipped: a one-line image put over what was there.
inline void graphics_put_row(int x, int y, const uint8_t* indexes, int count) {
  y += graphics.view_top;
  if (!graphics.open || y < graphics.clip_top || y > graphics.clip_bottom) return;
  int x1 = x + graphics.view_left;
  int x2 = x1 + count - 1;
  if (x1 >= graphics.clip_left && x2 <= graphics.clip_right) {
    std::memcpy(pc_screen.pixels[y] + x1, indexes, static_cast<size_t>(count));
    return;
  }
  const int skip = std::max(0, graphics.clip_left - x1);
  x1 += skip;
  x2 = std::min(x2, graphics.clip_right);
  if (x1 <= x2) std::memcpy(pc_screen.pixels[y] + x1, indexes + skip, static_cast<size_t>(x2 - x1 + 1));
}

// Any line that is not horizontal, point by point.
void graphics_sloped_line(int x1, int y1, int x2, int y2);

// A line in the drawing colour, in viewport coordinates.
inline void graphics_line(int x1, int y1, int x2, int y2) {
  if (!graphics.open) return;
  if (y1 == y2)
    graphics_horizontal_line(std::min(x1, x2), std::max(x1, x2), y1);
  else
    graphics_sloped_line(x1, y1, x2, y2);
}
// Back to power-on: no driver registered, graphics closed, no error.
void graphics_reset();
