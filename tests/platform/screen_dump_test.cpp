#include "platform/screen_dump.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/test_support.h"

namespace {

std::unique_ptr<PcScreen> fresh_screen() { return std::make_unique<PcScreen>(); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text ends without a newline";
  return lines;
}

TEST(Cp437, ScreenSymbolsAndUpperHalfMapToUnicode) {
  struct Case {
    uint8_t character;
    char16_t unicode;
  };
  const Case cases[] = {
      {0x00, u' '},    {0x01, u'\u263A'}, {0x1F, u'\u25BC'}, {'A', u'A'},       {0x7F, u'\u2302'},
      {0x80, u'\u00C7'}, {0xB0, u'\u2591'}, {0xC9, u'\u2554'}, {0xE1, u'\u00DF'}, {0xFE, u'\u25A0'},
      {0xFF, u'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.character), c.unicode) << int{c.character};
}

TEST(ScreenDump, TextIs25LinesOfTheModesWidthInUtf8) {
  auto screen = fresh_screen();
  screen->text_columns = 40;
  screen->cells[0][0] = {0xC9, 0x07};
  screen->cells[0][1] = {'O', 0x1F};
  screen->cells[0][39] = {'K', 0x07};
  screen->cells[0][40] = {'!', 0x07};  // beyond a 40-column screen
  screen->cells[24][0] = {0x01, 0x07};
  screen->cells[24][5] = {0x9C, 0x07};
  const std::vector<std::string> lines = lines_of(screen_text(*screen));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "\u2554O" + std::string(37, ' ') + "K");
  EXPECT_EQ(lines[1], std::string(40, ' '));
  EXPECT_EQ(lines[24], "\u263A    \u00A3" + std::string(34, ' '));

  screen->text_columns = 80;
  EXPECT_EQ(lines_of(screen_text(*screen))[0], "\u2554O" + std::string(37, ' ') + "K!" + std::string(39, ' '));
}

TEST(ScreenDump, EgaValuesGiveTheirRgbColours) {
  struct Case {
    uint8_t ega;
    uint8_t red, green, blue;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xAA}, {0x08, 0x00, 0x00, 0x55}, {0x14, 0xAA, 0x55, 0x00},
      {0x07, 0xAA, 0xAA, 0xAA}, {0x38, 0x55, 0x55, 0x55}, {0x3F, 0xFF, 0xFF, 0xFF}, {0x24, 0xFF, 0x00, 0x00}, {0x22, 0x55, 0xAA, 0x00},
  };
  for (const Case& c : cases) {
    const Rgb rgb = ega_colour(c.ega);
    EXPECT_EQ(rgb.red, c.red) << int{c.ega};
    EXPECT_EQ(rgb.green, c.green) << int{c.ega};
    EXPECT_EQ(rgb.blue, c.blue) << int{c.ega};
  }
}

struct PngImage {
  bool read = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> pixel(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

PngImage read_png(const std::string& path) {
  PngImage result;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  image.format = PNG_FORMAT_RGB;
  result.width = image.width;
  result.height = image.height;
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.read = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  return result;
}

TEST(ScreenDump, GraphicsScreenIsA640By200PngInThePalettesColours) {
  ScratchDirectory scratch;
  auto screen = fresh_screen();
  screen->kind = ScreenKind::Graphics;
  screen->palette[0] = 0x00;
  screen->palette[1] = 0x14;
  screen->palette[15] = 0x3F;
  screen->pixels[0][639] = 1;
  screen->pixels[199][0] = 15;
  screen->pixels[100][320] = 1;
  EXPECT_EQ(write_screen_dump(*screen, "shot"), "shot.png");
  const PngImage image = read_png("shot.png");
  ASSERT_TRUE(image.read);
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_EQ(image.pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.pixel(639, 0), (std::vector<uint8_t>{0xAA, 0x55, 0x00}));
  EXPECT_EQ(image.pixel(0, 199), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(image.pixel(320, 100), (std::vector<uint8_t>{0xAA, 0x55, 0x00}));
  EXPECT_EQ(image.pixel(321, 100), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ScreenDump, TextModeDumpGoesToNameDotTxt) {
  ScratchDirectory scratch;
  auto screen = fresh_screen();
  screen->cells[2][3] = {'Z', 0x07};
  EXPECT_EQ(write_screen_dump(*screen, "page"), "page.txt");
  const std::vector<uint8_t> bytes = read_file("page.txt");
  EXPECT_EQ(bytes.size(), 25u * 81u);
  EXPECT_EQ(bytes[2 * 81 + 3], 'Z');
  EXPECT_EQ(write_screen_dump(*screen, "missing-directory/page"), "");
}

}  // namespace
