// The emulated MC6847 display on the PC screen.
#pragma once
#include <cstdint>

// -1 text, 0-15 a graphics mode, -2 (shown_mode only) nothing set up.
using DisplayMode = int8_t;
constexpr DisplayMode kTextMode = -1;
constexpr DisplayMode kNothingShown = -2;

// The graphics palette: entry 0 is the background, entries 1-6 draw pixel pairs.
constexpr int kPairColours = 6;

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
  uint32_t row_reciprocal = 0;  // of bytes_per_row, for dividing by a multiply
  bool narrow = false;
  bool plain_unclipped = false;  // a plain wide mode whose picture the graphics viewport holds whole
  bool lower_case_text = false;
  uint16_t cursor_type = 0;  // 0 none, 1 block, 2 underline
  bool vga_initialised = false;  // graphics has been opened at least once
  bool left = false;  // the emulator's own screens hold the PC screen (display_leave to display_return)
  uint32_t fields_since_sam_write = 0;  // mode changes are picked up every fourth field
  // Colours the emulator service interface may change.
  uint8_t text_background[2] = {2, 6};
  uint8_t text_foreground[2] = {0, 0};
  uint8_t semigraphics_colours[8] = {2, 14, 1, 4, 7, 3, 5, 6};
  // EGA rgbRGB values, by colour set.
  uint8_t background_colour[2] = {0x02, 0x3F};
  // Rows: two colours set 0, two colours set 1, four colours set 0, four colours set 1.
  uint8_t palette_table[4][kPairColours] = {
      {0x00, 0x00, 0x02, 0x02, 0x00, 0x02},
      {0x00, 0x00, 0x3F, 0x3F, 0x00, 0x3F},
      {0x02, 0x3E, 0x3E, 0x01, 0x01, 0x04},
      {0x3F, 0x03, 0x03, 0x3D, 0x3D, 0x06},
  };
};

// The PC text screen's windows: the emulated 32x16 text screen and the trace window.
struct TextWindow {
  int left, top, right, bottom;
};
constexpr TextWindow kEmulatedTextWindow = {5, 1, 36, 16};
constexpr TextWindow kTraceWindow = {1, 17, 40, 25};

// Bytes of video memory each SAM video mode shows; also the page size of the
// screen paging keys.
constexpr uint16_t kSamModeBytes[8] = {512, 1024, 2048, 1536, 3072, 3072, 6144, 3072};

// PC text mode 40x25, attribute 7, cleared, output window = emulated text window.
void text_screen_init();
// Takes a new VDG control byte (the byte written to $FF22).
void display_set_vdg(uint8_t value);
// Sets up the PC display for the wanted mode and redraws it; force overrides
// the Scroll Lock freeze of the BIOS shift state.
void display_init(bool force);
// Called every fourth field: picks up mode, window and colour changes.
void display_check();
// Called once per field: runs display_check every fourth field.
void display_field();
// The SAM's video bits or display offset were written: the next check waits three fields.
void display_sam_written();
// Whether the PC shows the emulated text screen (no graphics mode).
bool text_shown();
// Makes one of the PC text screen's windows the console's output window.
void select_window(const TextWindow& window);
// Loads palette entries 0-6 for the shown colour set and colour count.
void set_palette();
// Draws every byte of the shown window.
void redraw_screen();
// Draws one byte of video memory; called before the byte is stored.
void render_byte(uint8_t value, uint16_t addr);
// Moves the PC cursor to the emulated text cursor.
void place_cursor();

// Settings that the emulator service interface changes. Nothing is redrawn
// here: the caller decides whether the screen shows the change at once
// (redraw_screen, set_palette). The PC cursor shape is set at once while
// text is shown.
void set_cursor_type(uint16_t type);  // 0 none, 1 block, 2 underline
void set_lower_case_text(bool on);
// PC colours 0-15 of the text screen's characters and background, by colour set.
void set_text_colours(const uint8_t (&foreground)[2], const uint8_t (&background)[2]);
// EGA colour values: palette entry 0 by colour set, and a row of entries 1-6
// (row = four colours x 2 + colour set).
void set_background_colours(const uint8_t (&colours)[2]);
void set_palette_row(int row, const uint8_t (&colours)[kPairColours]);

// The user interface's own PC screens: leaving closes any graphics mode so
// that a text page can be drawn; returning sets up the emulated display
// afresh in the mode it had and draws it in full. In between, the window
// shows the PC screen rather than the machine's picture.
void display_leave();
void display_return();
