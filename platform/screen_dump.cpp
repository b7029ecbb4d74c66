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

namespace {

bool write_rgb_png(int width, int height, const std::vector<uint8_t>& rgb, const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace

bool write_screen_png(const PcScreen& screen, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(kGraphicsWidth * kGraphicsHeight * 3);
  for (const auto& row : screen.pixels) {
    for (uint8_t index : row) {
      const Rgb colour = ega_colour(screen.palette[index % kPaletteEntries]);
      rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
  }
  return write_rgb_png(kGraphicsWidth, kGraphicsHeight, rgb, path);
}

bool write_picture_png(int width, int height, const uint32_t* pixels, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (size_t k = 0; k < static_cast<size_t>(width) * height; ++k)
    rgb.insert(rgb.end(), {static_cast<uint8_t>(pixels[k] >> 16), static_cast<uint8_t>(pixels[k] >> 8),
                           static_cast<uint8_t>(pixels[k])});
  return write_rgb_png(width, height, rgb, path);
}

std::string write_screen_dump(const PcScreen& screen, const std::string& name) {
  const bool text = screen.kind == ScreenKind::Text;
  const std::string path = name + (text ? ".txt" : ".png");
  const bool written = text ? write_screen_text(screen, path) : write_screen_png(screen, path);
  return written ? path : std::string();
}
