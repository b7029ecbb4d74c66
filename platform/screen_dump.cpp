#include "platform/screen_dump.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cp437.h"

std::string screen_text(const PcScreen& screen) {
  const int columns = std::clamp(screen.text_columns, 1, kMaxTextColumns);
  std::string text;
  for (const auto& row : screen.cells) {
    for (int column = 0; column < columns; ++column) append_utf8(text, cp437_to_unicode(row[column].character));
    text += '\n';
  }
  return text;
}

Rgb ega_colour(uint8_t ega_value) {
  const auto channel = [ega_value](int high_bit, int low_bit) {
    return static_cast<uint8_t>(((ega_value >> high_bit) & 1) * 0xAA + ((ega_value >> low_bit) & 1) * 0x55);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

bool write_screen_text(const PcScreen& screen, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const std::string text = screen_text(screen);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool write_screen_png(const PcScreen& screen, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(kGraphicsWidth * kGraphicsHeight * 3);
  for (const auto& row : screen.pixels) {
    for (uint8_t index : row) {
      const Rgb colour = ega_colour(screen.palette[index % kPaletteEntries]);
      rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

std::string write_screen_dump(const PcScreen& screen, const std::string& name) {
  const bool text = screen.kind == ScreenKind::Text;
  const std::string path = name + (text ? ".txt" : ".png");
  const bool written = text ? write_screen_text(screen, path) : write_screen_png(screen, path);
  return written ? path : std::string();
}
