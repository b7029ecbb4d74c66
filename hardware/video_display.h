// The emulated MC6847 display on the PC screen.
#pragma once
#include <cstdint>

// -1 text, 0-15 a graphics mode, -2 (shown_mode only) nothing set up.
using DisplayMode = int8_t;
constexpr DisplayMode kTextMode = -1;

struct DisplayState {
  DisplayMode wanted_mode = kTextMode;
  uint8_t wanted_css = 0;
  uint8_t wanted_4col = 0;
  DisplayMode shown_mode = kTextMode;
  uint16_t display_start = 0;
  uint16_t display_end = 0;
  uint8_t shown_sam_mode = 0;
  uint8_t shown_css = 0;
  uint8_t shown_4col = 0;
  uint8_t bytes_per_row = 0;
  uint8_t lines_per_row = 0;
  bool narrow = false;
  bool lower_case_text = false;
  uint16_t cursor_type = 0;  // 0 none, 1 block, 2 underline
  uint8_t text_background[2] = {2, 6};
  uint8_t text_foreground[2] = {0, 0};
  uint8_t semigraphics_colours[8] = {2, 14, 1, 4, 7, 3, 5, 6};
};

extern DisplayState display;

// The PC text screen's windows: the emulated 32x16 text screen and the trace window.
struct TextWindow {
  int left, top, right, bottom;
};
constexpr TextWindow kEmulatedTextWindow = {5, 1, 36, 16};
constexpr TextWindow kTraceWindow = {1, 17, 40, 25};

// PC text mode 40x25, attribute 7, cleared, output window = emulated text window.
void text_screen_init();
// Takes a new VDG control byte (the byte written to $FF22).
void display_set_vdg(uint8_t value);
// Sets up the PC display for the wanted mode and redraws it; force overrides
// the Scroll Lock freeze of the BIOS shift state.
void display_init(bool force);
// Called every fourth field: picks up mode, window and colour changes.
void display_check();
// Draws every byte of the shown window.
void redraw_screen();
// Draws one byte of video memory; called before the byte is stored.
void render_byte(uint8_t value, uint16_t addr);
// Moves the PC cursor to the emulated text cursor.
void place_cursor();
