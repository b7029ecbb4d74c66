#include "hardware/video_display.h"

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "platform/console.h"

DisplayState display;

namespace {

constexpr CursorShape kCursorShapes[] = {CursorShape::None, CursorShape::Block, CursorShape::Underline};

// Code page 437 characters for the semigraphics blocks, by bits 3-0
// (top left, top right, bottom left, bottom right).
constexpr uint8_t kSemigraphicsCharacters[16] = {0x20, 0xFE, 0xFE, 0xDC, 0xFE, 0xDE, 0xFE, 0xB2,
                                                 0xFE, 0xFE, 0xDD, 0xB2, 0xDF, 0xB2, 0xB2, 0xDB};

void select_window(const TextWindow& window) {
  console_window(window.left, window.top, window.right, window.bottom);
}

bool text_shown() { return display.shown_mode < 0; }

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

void render_text_byte(uint8_t value, uint16_t addr) {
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

}  // namespace

void text_screen_init() {
  console_text_mode(40);
  console_set_cursor_shape(kCursorShapes[display.cursor_type % 3]);
  console_set_attribute(7);
  console_clear_window();
  select_window(kEmulatedTextWindow);
  place_cursor();
}

void render_byte(uint8_t value, uint16_t addr) {
  if (text_shown()) render_text_byte(value, addr);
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

// The text mode only, until the graphics modes arrive.
void display_set_vdg(uint8_t value) {
  display.wanted_css = value >> 3 & 1;
  if (value < 0x80) display.wanted_mode = kTextMode;
  loop.fields_since_sam_write = 0;
}

void display_init(bool) {
  display.shown_mode = kTextMode;
  display.display_start = sam.display_base;
  display.display_end = static_cast<uint16_t>(display.display_start + 0x1FF);
  redraw_screen();
}

void display_check() {
  if (sam.display_base != display.display_start) display_init(false);
}

void redraw_screen() {
  for (uint32_t addr = display.display_start;; ++addr) {
    const uint16_t at = static_cast<uint16_t>(addr);
    render_byte(at < kAddressSpaceSize ? bus.address_space[at] : 0, at);
    if (at == display.display_end) break;
  }
}
