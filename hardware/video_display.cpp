#include "hardware/video_display.h"

#include <array>
#include <cstring>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/fatal_error.h"
#include "core/main_loop.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "core/machine.h"


namespace {

constexpr uint8_t kScrollLockScan = 0x46;
constexpr uint16_t kTextScreenBytes = 0x200;

constexpr CursorShape kCursorShapes[] = {CursorShape::None, CursorShape::Block, CursorShape::Underline};

// Code page 437 characters for the semigraphics blocks, by bits 3-0
// (top left, top right, bottom left, bottom right).
constexpr uint8_t kSemigraphicsCharacters[16] = {0x20, 0xFE, 0xFE, 0xDC, 0xFE, 0xDE, 0xFE, 0xB2,
                                                 0xFE, 0xFE, 0xDD, 0xB2, 0xDF, 0xB2, 0xB2, 0xDB};

// Semigraphics colour 7 by colour set: brown, white.
constexpr uint8_t kSemigraphicsColour7[2] = {6, 15};

// Which VDG graphics modes (GM2-GM0) fetch 32 bytes per line.
constexpr bool kWideVdgMode[8] = {false, false, true, false, true, false, true, true};

// How a graphics mode lays its bytes out beyond the plain grid.
enum class Layout : uint8_t {
  Plain,
  Doubled,      // every byte drawn twice, 16 columns apart
  TwoLineRows,  // a 48-byte row holds two lines: columns 0-15 doubled, then 16-47 on the next line
};

struct GraphicsModeInfo {
  uint16_t bytes_shown;
  uint8_t bytes_per_row;
  uint8_t lines_per_row;
  Layout layout;
};

constexpr GraphicsModeInfo kGraphicsModes[16] = {
    {512, 32, 12, Layout::Plain},  {1024, 16, 3, Layout::Plain},  {2048, 32, 3, Layout::Plain},
    {1536, 16, 2, Layout::Plain},  {3072, 32, 2, Layout::Plain},  {3072, 16, 1, Layout::Plain},
    {6144, 32, 1, Layout::Plain},  {3072, 16, 1, Layout::Plain},  {512, 32, 12, Layout::Plain},
    {3072, 16, 1, Layout::Doubled}, {2048, 32, 3, Layout::Plain}, {4608, 48, 1, Layout::TwoLineRows},
    {3072, 32, 2, Layout::Plain},  {9216, 48, 1, Layout::Plain},  {6144, 32, 1, Layout::Plain},
    {9216, 48, 1, Layout::Plain},
};

// Palette entries of the left and right halves of a pixel pair, by its value.
constexpr uint8_t kPairHalves[4][2] = {{1, 1}, {2, 3}, {4, 5}, {6, 6}};

// The picture: 512x192 PC pixels in the middle of the 640x200 screen.
constexpr int kViewportLeft = 64, kViewportTop = 4, kViewportRight = 575, kViewportBottom = 195;
// Narrow bytes from here on are not drawn; the viewport would clip them anyway.
constexpr int kNarrowDrawLimit = 574;

// offset / bytes_per_row for 16, 32 and 48 bytes a row, by a multiply: a
// division would cost as much as the rest of drawing the byte.
constexpr int kRowShift = 24;
constexpr uint32_t row_reciprocal(uint32_t bytes_per_row) {
  return ((1u << kRowShift) + bytes_per_row - 1) / bytes_per_row;
}
constexpr bool reciprocal_exact(uint32_t bytes_per_row) {
  for (uint32_t offset = 0; offset < 0x10000; ++offset)
    if ((uint64_t{offset} * row_reciprocal(bytes_per_row)) >> kRowShift != offset / bytes_per_row) return false;
  return true;
}
static_assert(reciprocal_exact(16) && reciprocal_exact(32) && reciprocal_exact(48));

int row_of(uint16_t offset) { return static_cast<int>((uint64_t{offset} * display.row_reciprocal) >> kRowShift); }

bool text_wanted() { return display.wanted_mode < 0; }

uint8_t stored_vdg_byte() { return bus.address_space ? bus.address_space[kPia1DataB] : 0; }

bool scroll_lock_held() { return key_hook_active && keyboard.key_state[kScrollLockScan]; }
bool scroll_lock_on() { return bios_shift_state() & kShiftScrollLock; }

void set_text_cursor_shape() { console_set_cursor_shape(kCursorShapes[display.cursor_type % 3]); }

struct TextGlyph {
  uint8_t character;
  uint8_t attribute;
};

// The VDG character for a byte of the text screen, in PC terms.
TextGlyph text_glyph(uint8_t value) {
  const uint8_t css = display.shown_css;
  if (value >= 0x80)
    return {kSemigraphicsCharacters[value & 0x0F], display.semigraphics_colours[(value >> 4) & 7]};
  const bool normal = value >= 0x40 || display.lower_case_text;
  const uint8_t attribute = normal ? display.text_background[css] * 16 + display.text_foreground[css]
                                   : display.text_foreground[css] * 16 + display.text_background[css];
  uint8_t c = value;
  if (c <= 0x1F)
    c = (display.lower_case_text && c >= 1 && c <= 26) ? c + 0x60 : c + 0x40;
  else if (c >= 0x60)
    c -= 0x40;
  if (c == 0x5E) c = 0x18;  // up arrow
  if (c == 0x5F) c = 0x1B;  // left arrow
  return {c, attribute};
}

// Out of line, so that render_byte's graphics path needs no registers saved.
[[gnu::noinline]] void render_text_byte(uint8_t value, uint16_t addr) {
  int saved_column = 0, saved_row = 0;
  if (trace_on) {
    saved_column = console_column();
    saved_row = console_row();
    select_window(kEmulatedTextWindow);
  }
  const int row = static_cast<uint16_t>(addr - display.display_start) >> 5;
  console_goto((addr & 0x1F) + 1, row + 1);
  const TextGlyph glyph = text_glyph(value);
  const uint8_t previous_attribute = console_attribute();
  console_set_attribute(glyph.attribute);
  console_put_char(static_cast<char>(glyph.character));
  console_set_attribute(previous_attribute);
  if (trace_on) {
    select_window(kTraceWindow);
    console_set_attribute(7);
    console_goto(saved_column, saved_row);
  } else {
    place_cursor();
  }
}

// A byte as the palette entries of its pixels, bits 7-6 leftmost: 16 pixels
// in the wide modes (pairs 4 wide), 32 in the narrow ones (pairs 8 wide).
constexpr int kWideBytePixels = 16;
struct BytePixels {
  uint8_t wide[kWideBytePixels];
  uint8_t narrow[32];
};

constexpr std::array<BytePixels, 256> make_byte_pixels() {
  std::array<BytePixels, 256> table{};
  for (int value = 0; value < 256; ++value) {
    for (int k = 0; k < 4; ++k) {
      const int pair = (value >> (6 - 2 * k)) & 3;
      for (int p = 0; p < 4; ++p) table[value].wide[4 * k + p] = kPairHalves[pair][p / 2];
      for (int p = 0; p < 8; ++p) table[value].narrow[8 * k + p] = kPairHalves[pair][p / 4];
    }
  }
  return table;
}

constexpr std::array<BytePixels, 256> kBytePixels = make_byte_pixels();

// A byte's pixels on its lines_per_row lines; the width is a constant so the
// copy of each line compiles to a few stores.
template <int kWidth>
void draw_pixel_rows(const uint8_t (&pixels)[kWidth], int x0, int y) {
  const int last_line = y + display.lines_per_row - 1;
  for (int line = y; line <= last_line; ++line) graphics_put_row(x0, line, pixels, kWidth);
}

// A wide byte whose lines the viewport holds whole: straight into the
// framebuffer, as a program storing into the screen is mostly this.
void draw_unclipped_byte(uint8_t value, int column, int y) {
  uint8_t* at = graphics_pixel_address(column * kWideBytePixels, y);
  for (int line = 0; line < display.lines_per_row; ++line, at += kGraphicsWidth)
    std::memcpy(at, kBytePixels[value].wide, kWideBytePixels);
}

// Inlined into the laid-out path, which draws each byte up to three times.
[[gnu::always_inline]] inline void draw_graphics_byte(uint8_t value, int column, int y) {
  if (!display.narrow) {
    draw_pixel_rows(kBytePixels[value].wide, column * kWideBytePixels, y);
    return;
  }
  // Narrow bytes from column 18 on lie wholly past the limit (and the picture).
  const int x0 = column * 32;
  if (x0 < kNarrowDrawLimit) draw_pixel_rows(kBytePixels[value].narrow, x0, y);
}

// The other layouts, and bytes the viewport may clip. Kept out of line, so
// that the straight path needs no registers saved.
[[gnu::noinline]] void render_laid_out_byte(uint8_t value, int column, int y) {
  const Layout layout = kGraphicsModes[display.shown_mode].layout;
  if (layout == Layout::TwoLineRows) {
    y *= 2;
    if (column < 16) {
      draw_graphics_byte(value, column, y);
      column += 16;
    } else {
      column -= 16;
      y += display.lines_per_row;
    }
  }
  draw_graphics_byte(value, column, y);
  if (layout == Layout::Doubled) draw_graphics_byte(value, column + 16, y);
}

void render_graphics_byte(uint8_t value, uint16_t addr) {
  const uint16_t offset = static_cast<uint16_t>(addr - display.display_start);
  const int row = row_of(offset);
  const int column = offset - row * display.bytes_per_row;
  const int y = row * display.lines_per_row;
  if (display.plain_unclipped && !display.left) [[likely]] {
    draw_unclipped_byte(value, column, y);
    return;
  }
  render_laid_out_byte(value, column, y);
}

void check_graphics_error() {
  const int code = graphics_result();
  if (code != kGraphicsOk) fatal_error(graphics_error_text(code), true);
}

void open_graphics() {
  if (graphics_register_driver() < 0) check_graphics_error();
  int driver = 0, mode = 0;
  graphics_detect(&driver, &mode);
  check_graphics_error();
  if (driver < kVgaDriver) fatal_error("VGA Video Card Not Detected", true);
  graphics_init(kVgaDriver, kVgaLowMode);
  check_graphics_error();
  display.vga_initialised = true;
  graphics_set_viewport(kViewportLeft, kViewportTop, kViewportRight, kViewportBottom, true);
  graphics_set_background(0);
}

void close_graphics() {
  graphics_close();
  set_text_cursor_shape();
}

// The wanted mode, recomputed from the stored control byte: an alphanumeric
// byte with the SAM in a graphics mode shows as the wide graphics mode.
void recompute_wanted_mode() {
  const uint8_t vdg = stored_vdg_byte();
  if (text_wanted() && sam.sam_video_mode > 0)
    display_set_vdg(vdg | 0xE0);
  else
    display_set_vdg(vdg);
}

void take_window() {
  display.shown_mode = display.wanted_mode;
  display.display_start = sam.display_base;
  display.shown_sam_mode = sam.sam_video_mode;
  if (text_shown()) {
    display.display_end = static_cast<uint16_t>(display.display_start + kTextScreenBytes - 1);
    return;
  }
  const GraphicsModeInfo& info = kGraphicsModes[display.shown_mode];
  display.display_end = static_cast<uint16_t>(display.display_start + info.bytes_shown - 1);
  display.bytes_per_row = info.bytes_per_row;
  display.row_reciprocal = row_reciprocal(info.bytes_per_row);
  display.lines_per_row = info.lines_per_row;
  display.narrow = display.shown_mode < 8;
  const int rows = info.bytes_shown / info.bytes_per_row;
  display.plain_unclipped = info.layout == Layout::Plain && !display.narrow &&
                            graphics_rectangle_unclipped(0, 0, info.bytes_per_row * kWideBytePixels - 1,
                                                         rows * info.lines_per_row - 1);
}

// A colour change that needs no new mode: text redraws, graphics reloads the palette.
void follow_colour_change() {
  if (text_wanted()) {
    display.shown_css = display.wanted_css;
    display.semigraphics_colours[7] = kSemigraphicsColour7[display.shown_css];
    if (text_shown()) redraw_screen();
  } else if (display.shown_mode == display.wanted_mode) {
    display.shown_css = display.wanted_css;
    display.shown_4col = display.wanted_4col;
    set_palette();
  }
}

}  // namespace

void text_screen_init() {
  console_text_mode(40);
  set_text_cursor_shape();
  console_set_attribute(7);
  console_clear_window();
  // The last cell of the emulated text screen must not scroll the window.
  console_set_line_wrap(LineWrap::SameRow);
  select_window(kEmulatedTextWindow);
  place_cursor();
}

void display_set_vdg(uint8_t value) {
  display.wanted_css = value >> 3 & 1;
  if (value < 0x80) {
    display.wanted_mode = kTextMode;
  } else {
    const uint8_t vdg_mode = value >> 4 & 7;
    display.wanted_mode = static_cast<DisplayMode>(sam.sam_video_mode + (kWideVdgMode[vdg_mode] ? 8 : 0));
    display.wanted_4col = (value & 0x10) ? 0 : 1;
  }
  const bool frozen = scroll_lock_on() || scroll_lock_held();
  if (!frozen && (display.wanted_css != display.shown_css || display.wanted_4col != display.shown_4col ||
                  display.wanted_mode != display.shown_mode)) {
    follow_colour_change();
  }
  display.fields_since_sam_write = 0;
}

void display_init(bool force) {
  recompute_wanted_mode();
  if (scroll_lock_on() && !force) return;
  if (scroll_lock_held()) return;
  if (text_wanted() && !text_shown()) close_graphics();
  if (!text_wanted() && text_shown()) open_graphics();
  take_window();
  display.shown_css = display.wanted_css;
  display.shown_4col = display.wanted_4col;
  if (!text_shown()) set_palette();
  redraw_screen();
}

void display_check() {
  if (display.wanted_mode != display.shown_mode || sam.display_base != display.display_start ||
      sam.sam_video_mode != display.shown_sam_mode) {
    display_init(false);
  } else if (display.wanted_css != display.shown_css || display.wanted_4col != display.shown_4col) {
    display_set_vdg(stored_vdg_byte());
  }
}

void set_palette() {
  graphics_set_palette(0, display.background_colour[display.shown_css]);
  const uint8_t* row = display.palette_table[display.shown_4col * 2 + display.shown_css];
  for (int entry = 1; entry <= kPairColours; ++entry) graphics_set_palette(entry, row[entry - 1]);
}

void redraw_screen() {
  if (!bus.address_space) return;  // start-up: nothing to show yet
  const bool trace_text = trace_on && text_shown();
  if (trace_text) {
    select_window(kEmulatedTextWindow);
    place_cursor();
  }
  for (uint32_t addr = display.display_start;; ++addr) {
    const uint16_t at = static_cast<uint16_t>(addr);
    render_byte(at < kAddressSpaceSize ? bus.address_space[at] : 0, at);
    if (at == display.display_end) break;
  }
  if (trace_text) {
    select_window(kTraceWindow);
    console_set_attribute(7);
  }
}

void render_byte(uint8_t value, uint16_t addr) {
  if (text_shown())
    render_text_byte(value, addr);
  else
    render_graphics_byte(value, addr);
}

void place_cursor() {
  // Start-up sets the text screen up before the emulated memory exists.
  if (!text_shown() || !bus.address_space) return;
  const uint16_t cursor_word_at = static_cast<uint16_t>(cpu.dp * 256 + 0x88);
  const uint16_t word = bus.address_space[cursor_word_at] << 8 | bus.address_space[cursor_word_at + 1];
  const uint8_t high = word >> 8;
  if (high < (display.display_start >> 8) || high > (display.display_end >> 8)) return;
  const int row = static_cast<uint16_t>(word - display.display_start) >> 5;
  console_goto((word & 0x1F) + 1, row + 1);
}

void select_window(const TextWindow& window) {
  console_window(window.left, window.top, window.right, window.bottom);
}

bool text_shown() { return display.shown_mode < 0; }

void display_leave() {
  if (!text_shown()) graphics_close();
  display.left = true;
}

void display_return() {
  display.left = false;
  display.wanted_mode = display.shown_mode;
  display.shown_mode = kNothingShown;  // matches no mode: the set-up starts afresh
  text_screen_init();
  display_init(true);
}

void display_field() {
  if (display.fields_since_sam_write > 2) {
    display.fields_since_sam_write = 0;
    display_check();
  } else {
    ++display.fields_since_sam_write;
  }
}

void display_sam_written() { display.fields_since_sam_write = 0; }

void set_cursor_type(uint16_t type) {
  display.cursor_type = type;
  if (text_shown()) set_text_cursor_shape();
}

void set_lower_case_text(bool on) { display.lower_case_text = on; }

void set_text_colours(const uint8_t (&foreground)[2], const uint8_t (&background)[2]) {
  for (int css = 0; css < 2; ++css) {
    display.text_foreground[css] = foreground[css];
    display.text_background[css] = background[css];
  }
}

void set_background_colours(const uint8_t (&colours)[2]) {
  for (int css = 0; css < 2; ++css) display.background_colour[css] = colours[css];
}

void set_palette_row(int row, const uint8_t (&colours)[kPairColours]) {
  for (int entry = 0; entry < kPairColours; ++entry) display.palette_table[row][entry] = colours[entry];
}
