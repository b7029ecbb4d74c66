// The emulated MC6847 display on the PC screen.
#pragma once
#include <cstdint>

struct DisplayState {
  int8_t wanted_mode = -1;
  int8_t shown_mode = -1;
  uint16_t display_start = 0;
  uint16_t display_end = 0;
  uint16_t cursor_type = 0;  // 0 none, 1 block, 2 underline
};

extern DisplayState display;

// PC text mode 40x25, attribute 7, cleared, output window = emulated text window.
void text_screen_init();
// Draws one byte of video memory; called before the byte is stored.
void render_byte(uint8_t value, uint16_t addr);
// Moves the PC cursor to the emulated text cursor.
void place_cursor();
