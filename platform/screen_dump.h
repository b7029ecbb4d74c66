// Pictures of the PC screen: the text screen as UTF-8 text, the graphics
// screen as a PNG image.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc_screen.h"

// The text screen as 25 lines of its characters in UTF-8, each line as wide
// as the text mode (trailing spaces kept, so columns line up) and ended by "\n".
std::string screen_text(const PcScreen& screen);

// The RGB colour of an EGA rgbRGB palette value: the upper-case bits give
// $AA of their channel, the lower-case bits $55.
struct Rgb {
  uint8_t red, green, blue;
};
Rgb ega_colour(uint8_t ega_value);

bool write_screen_text(const PcScreen& screen, const std::string& path);
// The 640x200 graphics screen in its palette's colours.
bool write_screen_png(const PcScreen& screen, const std::string& path);

// Any picture of 0xAARRGGBB pixels, row by row (the alpha is dropped).
bool write_picture_png(int width, int height, const uint32_t* pixels, const std::string& path);

// Writes what the screen shows to NAME.txt (text mode) or NAME.png (graphics
// mode). Returns the file's name, or "" when it could not be written.
std::string write_screen_dump(const PcScreen& screen, const std::string& name);
