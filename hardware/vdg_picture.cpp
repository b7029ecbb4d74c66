#include "hardware/vdg_picture.h"

#include <algorithm>

#include "core/machine.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "hardware/vdg_font.h"

// Chosen to look like the chip on a television of the time; buff is a warm white.
const uint32_t kVdgRgb[kVdgColourCount] = {
    0x1EE61E,  // green
    0xF0F03C,  // yellow
    0x2828D2,  // blue
    0xC81E3C,  // red
    0xF0F0DC,  // buff
    0x28D2B4,  // cyan
    0xE63CE6,  // magenta
    0xF08C28,  // orange
    0x000000,  // black
    0x003C00,  // dark green: the ink of normal text on green
    0x5A2300,  // dark orange: the ink of normal text on orange
    0x3C78FF,  // blue of two-dot patterns on an NTSC television
    0xFF8C3C,  // orange of two-dot patterns
};

namespace {

constexpr int kActiveWidth = 256;
constexpr int kActiveHeight = 192;
static_assert(kActiveWidth + 2 * kMachineBorderLeft == kMachinePictureWidth);
static_assert(kActiveHeight + 2 * kMachineBorderTop == kMachinePictureHeight);

// A text cell is 8x12 dots; the chip draws a character's 5x7 dots from the
// third column and the fourth line of it.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;
constexpr int kGlyphLeft = 2;
constexpr int kGlyphTop = 3;
static_assert(kGlyphLeft + kGlyphColumns < kCellWidth && kGlyphTop + kGlyphRows < kCellHeight);
// A semigraphics block is half a cell wide and high.
constexpr int kBlockHeight = kCellHeight / 2;

constexpr uint8_t kGraphicsBit = 0x80;   // A/G of the VDG control byte
constexpr uint8_t kTwoColourBit = 0x10;  // GM0: set in the two-colour (resolution) modes
constexpr int kResolution6 = 7;          // GM2-GM0 of the 256-dot two-colour mode

// Which VDG graphics modes (GM2-GM0) fetch 32 bytes a line rather than 16;
// text always fetches 32.
constexpr bool kWideVdgMode[8] = {false, false, true, false, true, false, true, true};

constexpr VdgColour kFourColours[2][4] = {{kVdgGreen, kVdgYellow, kVdgBlue, kVdgRed},
                                          {kVdgBuff, kVdgCyan, kVdgMagenta, kVdgOrange}};
constexpr VdgColour kTwoColours[2][2] = {{kVdgBlack, kVdgGreen}, {kVdgBlack, kVdgBuff}};
constexpr VdgColour kGraphicsBorder[2] = {kVdgGreen, kVdgBuff};
constexpr VdgColour kTextPaper[2] = {kVdgGreen, kVdgOrange};
constexpr VdgColour kTextInk[2] = {kVdgDarkGreen, kVdgDarkOrange};
// Bits 6-4 of a semigraphics byte; the colour set does not change them.
constexpr VdgColour kSemigraphicsColours[8] = {kVdgGreen, kVdgYellow, kVdgBlue,
                                               kVdgRed,   kVdgBuff,   kVdgCyan,  kVdgMagenta, kVdgOrange};

// A dot pair of the 256-dot mode on an NTSC set, by the pair's two bits
// (left dot in bit 1): black, one artifact colour, the other, buff. By phase:
// blue first, orange first.
constexpr VdgColour kArtifactPairs[2][4] = {
    {kVdgBlack, kVdgArtifactOrange, kVdgArtifactBlue, kVdgBuff},
    {kVdgBlack, kVdgArtifactBlue, kVdgArtifactOrange, kVdgBuff},
};
static_assert(static_cast<int>(ArtifactSetting::BlueFirst) == 1 && static_cast<int>(ArtifactSetting::OrangeFirst) == 2);

// How the SAM steps through memory in each of its modes, as the VDG's
// narrow (16-byte) or wide (32-byte) fetches meet it.
enum class Layout : uint8_t {
  Plain,
  Doubled,      // a 16-byte row fetched twice on the same line
  TwoLineRows,  // a 48-byte row: bytes 0-15 twice on one line, bytes 16-47 on the next
};
struct RowGeometry {
  uint8_t bytes_per_row;
  uint8_t lines_per_row;
  Layout layout;
};
// By SAM mode, narrow fetches first, then wide ones.
constexpr RowGeometry kRowGeometry[2][8] = {
    {{32, 12, Layout::Plain}, {16, 3, Layout::Plain}, {32, 3, Layout::Plain}, {16, 2, Layout::Plain},
     {32, 2, Layout::Plain}, {16, 1, Layout::Plain}, {32, 1, Layout::Plain}, {16, 1, Layout::Plain}},
    {{32, 12, Layout::Plain}, {16, 1, Layout::Doubled}, {32, 3, Layout::Plain}, {48, 1, Layout::TwoLineRows},
     {32, 2, Layout::Plain}, {48, 1, Layout::Plain}, {32, 1, Layout::Plain}, {48, 1, Layout::Plain}},
};

// Where the bytes of one line come from: byte k at start + (k AND mask).
struct LineFetch {
  uint16_t start;
  uint8_t mask;
};

LineFetch line_fetch(const VdgView& view, bool wide, int y) {
  const RowGeometry& geometry = kRowGeometry[wide][view.sam_video_mode & 7];
  const int row = y / geometry.lines_per_row;
  switch (geometry.layout) {
    case Layout::Doubled: return {static_cast<uint16_t>(view.display_base + row * 16), 0x0F};
    case Layout::TwoLineRows: {
      const uint16_t start = static_cast<uint16_t>(view.display_base + (row / 2) * geometry.bytes_per_row);
      return row % 2 == 0 ? LineFetch{start, 0x0F} : LineFetch{static_cast<uint16_t>(start + 16), 0xFF};
    }
    case Layout::Plain: break;
  }
  return {static_cast<uint16_t>(view.display_base + row * geometry.bytes_per_row), 0xFF};
}

uint8_t fetch(const VdgView& view, LineFetch line, int k) {
  const uint16_t addr = static_cast<uint16_t>(line.start + (k & line.mask));
  return addr < kAddressSpaceSize ? view.memory[addr] : 0;
}

int colour_set(const VdgView& view) { return view.vdg_control & kCssBit ? 1 : 0; }

// The dots of one line of a text cell, bit 7 leftmost.
uint8_t character_dots(uint8_t value, int line, bool lower_case) {
  const int glyph_row = line - kGlyphTop;
  if (glyph_row < 0 || glyph_row >= kGlyphRows) return 0;
  const uint8_t code = value & 0x3F;
  const bool lower_case_letter = lower_case && code >= 1 && code <= 26 && value < 0x40;
  const VdgGlyph& glyph = lower_case_letter ? kVdgLowerCase[code - 1] : kVdgCharacters[code];
  return static_cast<uint8_t>(glyph[glyph_row] << (kCellWidth - kGlyphLeft - kGlyphColumns));
}

// Bits 3-0 of a semigraphics byte light the top left, top right, bottom left and bottom right.
uint8_t block_dots(uint8_t value, int line) {
  const int shift = line < kBlockHeight ? 2 : 0;
  const uint8_t left = value >> (shift + 1) & 1, right = value >> shift & 1;
  return static_cast<uint8_t>((left ? 0xF0 : 0) | (right ? 0x0F : 0));
}

void put_dots(uint8_t dots, uint32_t ink, uint32_t paper, uint32_t* out) {
  for (int dot = 0; dot < kCellWidth; ++dot) out[dot] = dots & (0x80 >> dot) ? ink : paper;
}

// Text and semigraphics: the VDG counts its 12-line cells itself while the
// SAM may step its rows faster, which is how the wider semigraphics modes are made.
void draw_text_line(const VdgView& view, int y, uint32_t* out) {
  const LineFetch line = line_fetch(view, true, y);
  const int cell_line = y % kCellHeight;
  const int css = colour_set(view);
  for (int column = 0; column < kActiveWidth / kCellWidth; ++column) {
    const uint8_t value = fetch(view, line, column);
    uint32_t* cell = out + column * kCellWidth;
    if (value & 0x80) {
      put_dots(block_dots(value, cell_line), kVdgRgb[kSemigraphicsColours[value >> 4 & 7]], kVdgRgb[kVdgBlack], cell);
      continue;
    }
    // Bit 6 drives the chip's inverse input: dark characters on the bright colour.
    const bool dark_on_bright = (value & 0x40) || view.lower_case;
    const uint32_t bright = kVdgRgb[kTextPaper[css]], dark = kVdgRgb[kTextInk[css]];
    put_dots(character_dots(value, cell_line, view.lower_case), dark_on_bright ? dark : bright,
             dark_on_bright ? bright : dark, cell);
  }
}

void draw_artifact_line(const VdgView& view, LineFetch line, uint32_t* out) {
  const VdgColour* pairs = kArtifactPairs[static_cast<int>(view.artifacts) - 1];
  for (int k = 0; k < kActiveWidth / 8; ++k) {
    const uint8_t value = fetch(view, line, k);
    for (int pair = 0; pair < 4; ++pair) {
      const uint32_t colour = kVdgRgb[pairs[value >> (6 - 2 * pair) & 3]];
      out[8 * k + 2 * pair] = out[8 * k + 2 * pair + 1] = colour;
    }
  }
}

void draw_graphics_line(const VdgView& view, int y, uint32_t* out) {
  const int mode = view.vdg_control >> 4 & 7;
  const bool wide = kWideVdgMode[mode];
  const bool two_colour = view.vdg_control & kTwoColourBit;
  const int css = colour_set(view);
  const LineFetch line = line_fetch(view, wide, y);
  if (mode == kResolution6 && css == 1 && view.artifacts != ArtifactSetting::Off) {
    draw_artifact_line(view, line, out);
    return;
  }
  const int bytes = wide ? 32 : 16;
  const int pixels_per_byte = two_colour ? 8 : 4;
  const int bits = two_colour ? 1 : 2;
  const int width = kActiveWidth / bytes / pixels_per_byte;
  for (int k = 0; k < bytes; ++k) {
    const uint8_t value = fetch(view, line, k);
    for (int pixel = 0; pixel < pixels_per_byte; ++pixel) {
      const int shift = 8 - bits * (pixel + 1);
      const int index = value >> shift & (two_colour ? 1 : 3);
      const uint32_t colour = kVdgRgb[two_colour ? kTwoColours[css][index] : kFourColours[css][index]];
      std::fill_n(out + (k * pixels_per_byte + pixel) * width, width, colour);
    }
  }
}

void fill_border(uint32_t colour, MachinePicture& picture) {
  for (int y = 0; y < kMachinePictureHeight; ++y) {
    uint32_t* row = picture.pixels[y];
    const bool active = y >= kMachineBorderTop && y < kMachineBorderTop + kActiveHeight;
    if (!active) {
      std::fill_n(row, kMachinePictureWidth, colour);
      continue;
    }
    std::fill_n(row, kMachineBorderLeft, colour);
    std::fill_n(row + kMachineBorderLeft + kActiveWidth, kMachineBorderLeft, colour);
  }
}

}  // namespace

void draw_vdg_picture(const VdgView& view, MachinePicture& picture) {
  const bool graphics = view.vdg_control & kGraphicsBit;
  fill_border(kVdgRgb[graphics ? kGraphicsBorder[colour_set(view)] : kVdgBlack], picture);
  for (int y = 0; y < kActiveHeight; ++y) {
    uint32_t* out = picture.pixels[kMachineBorderTop + y] + kMachineBorderLeft;
    if (graphics)
      draw_graphics_line(view, y, out);
    else
      draw_text_line(view, y, out);
  }
}

VdgView vdg_view_of_machine(ArtifactSetting artifacts) {
  VdgView view;
  view.memory = bus.address_space.get();
  view.vdg_control = view.memory ? view.memory[kPia1DataB] : 0;
  view.sam_video_mode = sam.sam_video_mode;
  view.display_base = sam.display_base;
  view.lower_case = display.lower_case_text;
  // A PAL picture (the Dragon's) makes no colours of dot patterns.
  view.artifacts = machine_profile().ntsc_video ? artifacts : ArtifactSetting::Off;
  return view;
}

bool machine_picture_for_frontend(ArtifactSetting artifacts, MachinePicture& picture) {
  if (trace_on || display.left || display.shown_mode == kNothingShown || !bus.address_space) return false;
  draw_vdg_picture(vdg_view_of_machine(artifacts), picture);
  return true;
}
