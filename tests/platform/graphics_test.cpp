// The BGI-style graphics library on the PC framebuffer: opening and its
// errors, viewports and clipping, palettes, lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/pc_screen.h"

namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_reset();
    pc_screen = PcScreen{};
  }
  void TearDown() override { graphics_reset(); }

  static void open() {
    ASSERT_GE(graphics_register_driver(), 0);
    graphics_init(kVgaDriver, kVgaLowMode);
    ASSERT_EQ(graphics_result(), kGraphicsOk);
  }
  // The columns of screen row y that hold colour, as [first, last] runs.
  static std::vector<std::pair<int, int>> runs(int y, uint8_t colour) {
    std::vector<std::pair<int, int>> found;
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (pc_screen.pixels[y][x] != colour) continue;
      if (!found.empty() && found.back().second == x - 1)
        found.back().second = x;
      else
        found.push_back({x, x});
    }
    return found;
  }
};

TEST_F(GraphicsTest, OpeningReportsErrorsByCodeOnce) {
  struct Case {
    bool registered;
    int driver, mode;
    int error;
    const char* text;
  };
  const Case cases[] = {
      {false, kVgaDriver, kVgaLowMode, kGraphicsDriverNotFound, "Device driver file not found"},
      {true, 3, kVgaLowMode, kGraphicsInvalidDriver, "Invalid device driver file"},
      {true, kVgaDriver, 2, kGraphicsInvalidMode, "Invalid graphics mode for selected driver"},
      {true, kVgaDriver, kVgaLowMode, kGraphicsOk, "No error"},
  };
  for (const Case& c : cases) {
    graphics_reset();
    if (c.registered) graphics_register_driver();
    graphics_init(c.driver, c.mode);
    const int error = graphics_result();
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(std::string(graphics_error_text(error)), c.text);
    EXPECT_EQ(graphics_result(), kGraphicsOk) << "the code is cleared once read";
    EXPECT_EQ(pc_screen.kind, c.error == kGraphicsOk ? ScreenKind::Graphics : ScreenKind::Text) << c.text;
  }
}

TEST_F(GraphicsTest, DetectFindsTheVga) {
  int driver = 0, mode = -1;
  graphics_detect(&driver, &mode);
  EXPECT_EQ(driver, kVgaDriver);
  EXPECT_EQ(mode, kVgaLowMode);
}

TEST_F(GraphicsTest, OpeningClearsTheScreenAndClosingGoesBackToAClearTextScreen) {
  pc_screen.pixels[10][10] = 5;
  pc_screen.cells[3][3] = {'X', 0x1E};
  open();
  EXPECT_EQ(pc_screen.pixels[10][10], 0);
  EXPECT_EQ(pc_screen.palette[6], 0x14);  // brown, as the EGA starts
  EXPECT_EQ(pc_screen.palette[15], 0x3F);
  graphics_close();
  EXPECT_EQ(pc_screen.kind, ScreenKind::Text);
  EXPECT_EQ(pc_screen.cells[3][3].character, ' ');
  EXPECT_EQ(pc_screen.cells[3][3].attribute, 7);
}

TEST_F(GraphicsTest, NothingIsDrawnWhileClosed) {
  graphics_set_colour(3);
  graphics_line(0, 0, 100, 0);
  EXPECT_TRUE(runs(0, 3).empty());
}

TEST_F(GraphicsTest, HorizontalLinesAreClippedToTheViewport) {
  struct Case {
    int x1, x2, y;  // viewport coordinates
    int screen_y;
    std::vector<std::pair<int, int>> drawn;  // screen columns
  };
  const Case cases[] = {
      {0, 3, 0, 4, {{64, 67}}},
      {7, 2, 5, 9, {{66, 71}}},          // ends in either order
      {-10, 5, 0, 4, {{64, 69}}},        // cut at the left edge
      {500, 600, 191, 195, {{564, 575}}},  // cut at the right edge
      {512, 520, 0, 4, {}},              // wholly right of the picture
      {0, 10, 192, 196, {}},             // below it
      {0, 10, -1, 3, {}},                // above it
      {-5, 700, 100, 104, {{64, 575}}},  // across the whole width
      {3, 3, 1, 5, {{67, 67}}},          // every short width
      {3, 4, 1, 5, {{67, 68}}},
      {3, 5, 1, 5, {{67, 69}}},
      {3, 10, 1, 5, {{67, 74}}},
      {3, 11, 1, 5, {{67, 75}}},
      {3, 19, 1, 5, {{67, 83}}},
  };
  open();
  graphics_set_viewport(64, 4, 575, 195, true);
  for (const Case& c : cases) {
    for (auto& row : pc_screen.pixels)
      for (uint8_t& p : row) p = 0;
    graphics_set_colour(9);
    graphics_line(c.x1, c.y, c.x2, c.y);
    EXPECT_EQ(runs(c.screen_y, 9), c.drawn) << c.x1 << ".." << c.x2 << " y " << c.y;
  }
}

TEST_F(GraphicsTest, WithoutClippingTheViewportOnlyMovesTheOrigin) {
  open();
  graphics_set_viewport(64, 4, 575, 195, false);
  graphics_set_colour(2);
  graphics_line(-64, -4, 700, -4);
  EXPECT_EQ(runs(0, 2), (std::vector<std::pair<int, int>>{{0, 639}}));
}

TEST_F(GraphicsTest, OtherLinesArePlottedPointByPointAndClipped) {
  open();
  graphics_set_viewport(10, 10, 19, 19, true);
  graphics_set_colour(4);
  graphics_line(-2, -2, 12, 12);  // a diagonal through the corner
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(runs(10 + k, 4), (std::vector<std::pair<int, int>>{{10 + k, 10 + k}})) << k;
  }
  EXPECT_TRUE(runs(9, 4).empty());
  EXPECT_TRUE(runs(20, 4).empty());
  graphics_set_colour(5);
  graphics_line(3, 0, 3, 9);  // vertical
  for (int y = 10; y < 20; ++y) EXPECT_EQ(pc_screen.pixels[y][13], 5) << y;
}

TEST_F(GraphicsTest, PixelRowsAreCopiedAndClippedToTheViewport) {
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  graphics_put_row(0, 0, row, 8);  // closed: nothing
  EXPECT_EQ(pc_screen.pixels[0][0], 0);
  open();
  graphics_set_viewport(10, 10, 19, 19, true);
  graphics_put_row(1, 0, row, 8);
  graphics_put_row(-3, 1, row, 8);
  graphics_put_row(6, 2, row, 8);
  graphics_put_row(0, 10, row, 8);  // below the viewport
  const auto line = [](int y) { return std::vector<int>(pc_screen.pixels[y] + 8, pc_screen.pixels[y] + 22); };
  EXPECT_EQ(line(10), (std::vector<int>{0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0}));
  EXPECT_EQ(line(11), (std::vector<int>{0, 0, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(line(12), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(runs(20, 1), (std::vector<std::pair<int, int>>{}));
}

TEST_F(GraphicsTest, PaletteEntriesTakeSixBitColours) {
  open();
  graphics_set_palette(3, 0x3E);
  graphics_set_palette(4, 0xFF);  // only six bits are kept
  graphics_set_palette(16, 0x01);  // no such entry
  EXPECT_EQ(pc_screen.palette[3], 0x3E);
  EXPECT_EQ(pc_screen.palette[4], 0x3F);
  EXPECT_EQ(pc_screen.palette[0], 0x00);
  // The background colour is entry 0 taking the colour of the entry named.
  graphics_set_background(3);
  EXPECT_EQ(pc_screen.palette[0], 0x3E);
}

}  // namespace
