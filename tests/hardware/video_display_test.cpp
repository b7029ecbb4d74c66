// The emulated display on the PC screen: text characters and colours,
// semigraphics, every kind of graphics layout, palettes, mode changes and the
// Scroll Lock freeze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <cstdint>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard_port.h"
#include "platform/pc_screen.h"
#include "core/machine.h"
#include "support/fresh_machine.h"

namespace {

constexpr uint16_t kVdgControl = 0xFF22;
constexpr PcKey kScrollLock = {0x46, false};

class VideoDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_machine();
    display = DisplayState{};
    keyboard_port_reset();
    bios_reset();
    sam.display_base = 0x0400;
    text_screen_init();
    display_init(true);
  }
  void TearDown() override {
    machine = Machine{};
    keyboard_port_reset();
    bios_reset();
  }

  // The program's way of changing mode: the SAM bits, the display offset and $FF22.
  static void show(uint8_t vdg, uint8_t sam_mode, uint16_t base) {
    sam.sam_video_mode = sam_mode;
    sam.display_base = base;
    bus.address_space[kVdgControl] = vdg;
    display_set_vdg(vdg);
    display_check();
  }
  // The PC cell showing emulated text column and row (0-based).
  static const TextCell& cell(int column, int row) { return pc_screen.cells[row][4 + column]; }
  // A pixel of the picture, in picture coordinates (the 512x192 viewport).
  static uint8_t pixel(int x, int y) { return pc_screen.pixels[4 + y][64 + x]; }
  // The palette entries of eight consecutive pixels of a picture line.
  static std::vector<int> pixels(int x, int y, int count) {
    std::vector<int> row;
    for (int k = 0; k < count; ++k) row.push_back(pixel(x + k, y));
    return row;
  }
};

TEST_F(VideoDisplayTest, TextBytesBecomeCharactersAndAttributes) {
  struct Case {
    uint8_t value;
    bool lower_case;
    uint8_t vdg;  // colour set in bit 3
    uint8_t character;
    uint8_t attribute;
  };
  const Case cases[] = {
      {0x41, false, 0x00, 'A', 0x20},   // black on green
      {0x41, false, 0x08, 'A', 0x60},   // black on brown with colour set 1
      {0x01, false, 0x00, 'A', 0x02},   // inverse: green on black
      {0x01, true, 0x00, 'a', 0x20},    // lower case shows as normal letters
      {0x1B, true, 0x00, '[', 0x20},    // codes past 26 are not letters
      {0x00, false, 0x00, '@', 0x02},
      {0x5E, false, 0x00, 0x18, 0x20},  // up arrow
      {0x1F, false, 0x00, 0x1B, 0x02},  // left arrow, inverse
      {0x60, false, 0x00, ' ', 0x20},
      {0x20, false, 0x00, ' ', 0x02},
      {0x7F, false, 0x00, '?', 0x20},
      {0x8F, false, 0x00, 0xDB, 0x02},  // full block, green
      {0xFF, false, 0x00, 0xDB, 0x06},  // colour 7: brown with colour set 0
      {0xFF, false, 0x08, 0xDB, 0x0F},  // and white with colour set 1
      {0x9A, false, 0x00, 0xDD, 0x0E},  // left half, yellow
      {0xA5, false, 0x00, 0xDE, 0x01},  // right half, blue
      {0xB3, false, 0x00, 0xDC, 0x04},  // bottom half, red
      {0xCC, false, 0x00, 0xDF, 0x07},  // top half, buff
      {0xD0, false, 0x00, ' ', 0x03},   // nothing lit: a space, cyan
  };
  for (const Case& c : cases) {
    display.lower_case_text = c.lower_case;
    display_set_vdg(c.vdg);
    render_byte(c.value, 0x0400);
    EXPECT_EQ(cell(0, 0).character, c.character) << std::hex << int{c.value};
    EXPECT_EQ(cell(0, 0).attribute, c.attribute) << std::hex << int{c.value};
  }
}

TEST_F(VideoDisplayTest, TextBytesLandAtTheirRowAndColumn) {
  render_byte(0x5A, 0x0400);
  render_byte(0x42, 0x0400 + 3 * 32 + 5);
  render_byte(0x43, 0x05FF);
  EXPECT_EQ(cell(5, 3).character, 'B');
  EXPECT_EQ(cell(31, 15).character, 'C');
  // The last cell does not scroll the window.
  EXPECT_EQ(cell(0, 0).character, 'Z');
}

TEST_F(VideoDisplayTest, ColourSetChangeRedrawsTheTextScreen) {
  bus.address_space[0x0400] = 0x41;
  bus.address_space[0x0401] = 0xF5;
  display_set_vdg(0x08);
  EXPECT_EQ(cell(0, 0).attribute, 0x60);
  EXPECT_EQ(cell(1, 0).attribute, 0x0F);
  display_set_vdg(0x00);
  EXPECT_EQ(cell(0, 0).attribute, 0x20);
  EXPECT_EQ(cell(1, 0).attribute, 0x06);
}

TEST_F(VideoDisplayTest, CursorFollowsTheCursorWordOfTheDirectPage) {
  bus.address_space[0x0088] = 0x04;
  bus.address_space[0x0089] = 0x20;
  place_cursor();
  EXPECT_EQ(pc_screen.cursor_column, 4);
  EXPECT_EQ(pc_screen.cursor_row, 1);
  cpu.dp = 1;
  bus.address_space[0x0188] = 0x05;
  bus.address_space[0x0189] = 0xE3;
  place_cursor();
  EXPECT_EQ(pc_screen.cursor_column, 4 + 3);
  EXPECT_EQ(pc_screen.cursor_row, 15);
  // A cursor outside the window leaves the PC cursor where it is.
  bus.address_space[0x0188] = 0x30;
  place_cursor();
  EXPECT_EQ(pc_screen.cursor_row, 15);
}

TEST_F(VideoDisplayTest, ATextWindowAtFE00EndsAtFFFF) {
  for (uint32_t addr = 0xFE00; addr < 0xFFF0; ++addr) bus.address_space[addr] = 0x41;
  show(0x00, 0, 0xFE00);
  EXPECT_EQ(display.display_start, 0xFE00);
  EXPECT_EQ(display.display_end, 0xFFFF);
  EXPECT_EQ(cell(15, 15).character, 'A');
  // $FFF0-$FFFF hold nothing: they show as $00.
  EXPECT_EQ(cell(16, 15).character, '@');
  EXPECT_EQ(cell(31, 15).character, '@');
}

TEST_F(VideoDisplayTest, TracingLeavesTheTraceWindowCursorInPlace) {
  trace_on = true;
  console_window(1, 17, 40, 25);
  console_goto(7, 3);
  render_byte(0x44, 0x0401);
  EXPECT_EQ(cell(1, 0).character, 'D');
  EXPECT_EQ(console_column(), 7);
  EXPECT_EQ(console_row(), 3);
  EXPECT_EQ(console_attribute(), 7);
  EXPECT_EQ(pc_screen.cursor_row, 16 + 2);
}

TEST_F(VideoDisplayTest, VdgByteAndSamModeChooseTheMode) {
  struct Case {
    uint8_t vdg;
    uint8_t sam_mode;
    DisplayMode mode;
    uint16_t end;  // with the window at $0600
    uint8_t four_colours;
  };
  const Case cases[] = {
      {0x00, 0, kTextMode, 0x07FF, 0},
      {0x80, 1, 1, 0x09FF, 1},    // CG1: narrow
      {0x90, 1, 1, 0x09FF, 0},    // RG1: narrow
      {0xA0, 2, 10, 0x0DFF, 1},   // CG2: wide
      {0xB0, 3, 3, 0x0BFF, 0},    // RG2: narrow
      {0xC0, 4, 12, 0x11FF, 1},   // CG3: wide
      {0xD0, 5, 5, 0x11FF, 0},    // RG3: narrow
      {0xE0, 6, 14, 0x1DFF, 1},   // CG6: wide
      {0xF0, 6, 14, 0x1DFF, 0},   // RG6: wide
      {0xF0, 7, 15, 0x29FF, 0},   // 9216 bytes
      {0x00, 6, 14, 0x1DFF, 1},   // an alphanumeric byte with the SAM in a graphics mode
  };
  for (const Case& c : cases) {
    show(c.vdg, c.sam_mode, 0x0600);
    EXPECT_EQ(display.shown_mode, c.mode) << std::hex << int{c.vdg} << " sam " << int{c.sam_mode};
    EXPECT_EQ(display.display_end, c.end) << std::hex << int{c.vdg} << " sam " << int{c.sam_mode};
    EXPECT_EQ(display.shown_4col, c.four_colours) << std::hex << int{c.vdg} << " sam " << int{c.sam_mode};
    EXPECT_EQ(pc_screen.kind, c.mode < 0 ? ScreenKind::Text : ScreenKind::Graphics);
  }
}

TEST_F(VideoDisplayTest, AGraphicsWindowWrapsAtTheTopOfMemory) {
  bus.address_space[0x0000] = 0xFF;
  show(0xF0, 6, 0xF000);
  EXPECT_EQ(display.display_end, 0x07FF);
  // $F000 + $1000 = $0000: line 128 of the picture.
  EXPECT_EQ(pixels(0, 128, 4), (std::vector<int>{6, 6, 6, 6}));
}

TEST_F(VideoDisplayTest, Mode14DrawsPixelPairsFourPixelsWide) {
  show(0xF0, 6, 0x0600);
  ASSERT_EQ(display.shown_mode, 14);
  render_byte(0x1B, 0x0600);  // pairs 0, 1, 2, 3
  EXPECT_EQ(pixels(0, 0, 16), (std::vector<int>{1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6}));
  // Zero bytes around it show pair 0.
  EXPECT_EQ(pixel(16, 0), 1);
  EXPECT_EQ(pixel(0, 1), 1);
  // The second row's first byte.
  render_byte(0xFF, 0x0600 + 32);
  EXPECT_EQ(pixels(0, 1, 16), std::vector<int>(16, 6));
  // The picture sits in the middle of the screen; the border is entry 0.
  EXPECT_EQ(pc_screen.pixels[4][63], 0);
  EXPECT_EQ(pc_screen.pixels[3][64], 0);
}

TEST_F(VideoDisplayTest, PalettesFollowColourSetAndColourCount) {
  struct Case {
    uint8_t vdg;
    uint8_t entries[7];
  };
  const Case cases[] = {
      {0xF0, {0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x02}},  // black and green
      {0xF8, {0x3F, 0x00, 0x00, 0x3F, 0x3F, 0x00, 0x3F}},  // black and buff
      {0xE0, {0x02, 0x02, 0x3E, 0x3E, 0x01, 0x01, 0x04}},  // green, yellow, blue, red
      {0xE8, {0x3F, 0x3F, 0x03, 0x03, 0x3D, 0x3D, 0x06}},  // buff, cyan, magenta, orange
  };
  for (const Case& c : cases) {
    show(c.vdg, 6, 0x0600);
    for (int entry = 0; entry < 7; ++entry)
      EXPECT_EQ(pc_screen.palette[entry], c.entries[entry]) << std::hex << int{c.vdg} << " entry " << entry;
  }
}

TEST_F(VideoDisplayTest, ColourSetFlipInGraphicsReloadsThePaletteWithoutRedrawing) {
  show(0xE8, 6, 0x0600);
  bus.address_space[0x0600] = 0xFF;
  pc_screen.pixels[4][64] = 9;  // a mark that a redraw would paint over
  display_set_vdg(0xE0);
  EXPECT_EQ(pc_screen.pixels[4][64], 9);
  EXPECT_EQ(pc_screen.palette[0], 0x02);
  EXPECT_EQ(pc_screen.palette[6], 0x04);
  // The same mode from a snapshot of the table the service interface changed.
  display.palette_table[2][5] = 0x07;
  set_palette();
  EXPECT_EQ(pc_screen.palette[6], 0x07);
}

TEST_F(VideoDisplayTest, Mode9DrawsEveryByteTwice) {
  show(0xA0, 1, 0x0600);
  ASSERT_EQ(display.shown_mode, 9);
  render_byte(0xFF, 0x0603);
  EXPECT_EQ(pixels(48, 0, 16), std::vector<int>(16, 6));
  EXPECT_EQ(pixels(48 + 256, 0, 16), std::vector<int>(16, 6));
  EXPECT_EQ(pixel(64, 0), 1);
}

TEST_F(VideoDisplayTest, Mode11PutsTwoLinesInEachRow) {
  show(0xA0, 3, 0x0600);
  ASSERT_EQ(display.shown_mode, 11);
  render_byte(0xFF, 0x0605);
  render_byte(0xAA, 0x0600 + 20);
  EXPECT_EQ(pixels(80, 0, 4), std::vector<int>(4, 6));
  EXPECT_EQ(pixels(336, 0, 4), std::vector<int>(4, 6));
  EXPECT_EQ(pixels(64, 1, 16), (std::vector<int>{4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5}));
  EXPECT_EQ(pixel(64, 0), 1);
  // The next row starts two lines down.
  render_byte(0xFF, 0x0600 + 48);
  EXPECT_EQ(pixels(0, 2, 4), std::vector<int>(4, 6));
}

TEST_F(VideoDisplayTest, NarrowModesDrawWidePairsAndClipTheRightHalf) {
  show(0x80, 0, 0x0600);  // CG1 with the SAM in mode 0: mode 0, 12 lines a row
  ASSERT_EQ(display.shown_mode, 0);
  render_byte(0x1B, 0x0600);
  const std::vector<int> pairs = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                  4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};
  EXPECT_EQ(pixels(0, 0, 32), pairs);
  EXPECT_EQ(pixels(0, 11, 32), pairs);
  EXPECT_EQ(pixel(0, 12), 1);
  // Columns 16 and up fall outside the picture: nothing reaches the border.
  for (int column = 15; column < 32; ++column) render_byte(0xFF, static_cast<uint16_t>(0x0600 + column));
  EXPECT_EQ(pixels(480, 0, 32), std::vector<int>(32, 6));
  for (int x = 576; x < kGraphicsWidth; ++x) ASSERT_EQ(pc_screen.pixels[4][x], 0) << x;
}

// The plain wide modes whose picture the viewport holds draw a byte straight
// into the framebuffer; the result must be what the clipped path draws, and
// nothing may reach the border, in every wide mode.
TEST_F(VideoDisplayTest, BytesDrawnStraightIntoTheFramebufferMatchTheClippedPath) {
  for (uint8_t sam_mode = 0; sam_mode < 8; ++sam_mode) {
    SCOPED_TRACE(testing::Message() << "mode " << sam_mode + 8);
    for (uint16_t offset = 0; offset < 0x2400; ++offset)
      bus.address_space[0x0600 + offset] = static_cast<uint8_t>(offset * 37 + 11);
    show(0xF0, sam_mode, 0x0600);
    ASSERT_EQ(display.shown_mode, sam_mode + 8);
    const std::vector<uint8_t> drawn(&pc_screen.pixels[0][0], &pc_screen.pixels[0][0] + sizeof pc_screen.pixels);
    std::memset(pc_screen.pixels, 0, sizeof pc_screen.pixels);
    display.plain_unclipped = false;
    redraw_screen();
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), &pc_screen.pixels[0][0]));
    for (int y = 0; y < kGraphicsHeight; ++y)
      for (int x : {63, 576}) ASSERT_EQ(drawn[y * kGraphicsWidth + x], 0) << x << "," << y;
  }
}

TEST_F(VideoDisplayTest, ModeChangesWaitForTheCheckAndCloseGraphicsOnTheWayBack) {
  display.cursor_type = 1;
  bus.address_space[kVdgControl] = 0xF0;
  sam.sam_video_mode = 6;
  display_set_vdg(0xF0);
  EXPECT_EQ(display.shown_mode, kTextMode);
  EXPECT_FALSE(display.vga_initialised);
  display_check();
  EXPECT_EQ(display.shown_mode, 14);
  EXPECT_TRUE(display.vga_initialised);
  EXPECT_EQ(pc_screen.kind, ScreenKind::Graphics);

  sam.sam_video_mode = 0;
  bus.address_space[0x0400] = 0x41;
  show(0x00, 0, 0x0400);
  EXPECT_EQ(display.shown_mode, kTextMode);
  EXPECT_EQ(pc_screen.kind, ScreenKind::Text);
  EXPECT_EQ(pc_screen.cursor_shape, CursorShape::Block);
  EXPECT_EQ(cell(0, 0).character, 'A');
  EXPECT_TRUE(display.vga_initialised);
}

TEST_F(VideoDisplayTest, TheCheckFollowsTheDisplayOffset) {
  bus.address_space[0x0600] = 0x45;
  sam.display_base = 0x0600;
  display_check();
  EXPECT_EQ(display.display_start, 0x0600);
  EXPECT_EQ(cell(0, 0).character, 'E');
}

TEST_F(VideoDisplayTest, RebuildAfterTheScreenWasUsedElsewhere) {
  show(0xF0, 6, 0x0600);
  bus.address_space[0x0600] = 0xFF;
  // A help screen takes over the PC screen, then hands it back.
  display_leave();
  console_text_mode(80);
  display_return();
  EXPECT_EQ(display.shown_mode, 14);
  EXPECT_EQ(pc_screen.kind, ScreenKind::Graphics);
  EXPECT_EQ(pixels(0, 0, 16), std::vector<int>(16, 6));
}

TEST_F(VideoDisplayTest, ScrollLockFreezesTheShownMode) {
  bus.address_space[0x0400] = 0x41;
  keyboard_press(kScrollLock);  // the BIOS toggles Scroll Lock on
  keyboard_release(kScrollLock);
  ASSERT_TRUE(bios_shift_state() & kShiftScrollLock);
  show(0xF0, 6, 0x0600);
  EXPECT_EQ(display.shown_mode, kTextMode);
  EXPECT_EQ(display.display_start, 0x0400);
  // Bytes written inside the frozen window are still drawn.
  render_byte(0x42, 0x0401);
  EXPECT_EQ(cell(1, 0).character, 'B');
  // A forced set-up goes ahead all the same.
  display_init(true);
  EXPECT_EQ(display.shown_mode, 14);
}

TEST_F(VideoDisplayTest, HeldScrollLockFreezesEvenAForcedSetUp) {
  key_hook_active = true;
  keyboard.key_state[0x46] = 1;
  show(0xF0, 6, 0x0600);
  display_init(true);
  EXPECT_EQ(display.shown_mode, kTextMode);
  // A colour set change is frozen too.
  display_set_vdg(0x08);
  EXPECT_EQ(display.shown_css, 0);
  keyboard.key_state[0x46] = 0;
  display_check();
  EXPECT_EQ(display.shown_mode, 14);
}

}  // namespace

namespace {

// A graphics screen near the top of memory runs on from $0000; writes there are drawn at once.
TEST_F(VideoDisplayTest, AWindowThatWrapsPastFFFFDrawsItsLowPart) {
  show(0xF0, 6, 0xF000);  // mode 14, 6144 bytes from $F000: up to $07FF
  ASSERT_EQ(display.display_end, 0x07FF);
  bus_write(0x0000, 0xFF);  // offset $1000: line 128, first byte
  EXPECT_EQ(pixels(0, 128, 4), (std::vector<int>{6, 6, 6, 6}));
  mem_write(0x0021, 0xC0);  // line 129, byte 1: the first pair in colour 6, then three of colour 1
  EXPECT_EQ(pixels(16, 129, 8), (std::vector<int>{6, 6, 6, 6, 1, 1, 1, 1}));
}

}  // namespace
