// The PC's display memory: what a frontend shows. The console and graphics
// modules write it; frontends and screen dumps only read it.
#pragma once
#include <cstdint>

constexpr int kTextRows = 25;
constexpr int kMaxTextColumns = 80;
constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 200;
constexpr int kPaletteEntries = 16;

enum class ScreenKind : uint8_t { Text, Graphics };

// Cursor shapes the console can set: none, a full block, an underline.
enum class CursorShape : uint8_t { None, Block, Underline };

struct TextCell {
  uint8_t character;  // code page 437
  uint8_t attribute;  // background colour << 4 | foreground colour (bit 7 blink)
};

struct PcScreen {
  ScreenKind kind = ScreenKind::Text;
  int text_columns = 80;  // 40 or 80
  TextCell cells[kTextRows][kMaxTextColumns] = {};
  int cursor_column = 0;  // 0-based, whole-screen coordinates
  int cursor_row = 0;
  CursorShape cursor_shape = CursorShape::Underline;
  uint8_t pixels[kGraphicsHeight][kGraphicsWidth] = {};  // 4-bit palette indexes
  uint8_t palette[kPaletteEntries] = {};                 // EGA rgbRGB values
};

extern PcScreen pc_screen;
