// A BGI-style graphics library on the PC screen's 640x200 16-colour framebuffer.
#pragma once
#include <cstdint>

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
void graphics_set_colour(int colour_index);
// A line in the drawing colour, in viewport coordinates.
void graphics_line(int x1, int y1, int x2, int y2);
// Back to power-on: no driver registered, graphics closed, no error.
void graphics_reset();
