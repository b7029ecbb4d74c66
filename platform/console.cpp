#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/bios.h"

namespace {

// The output window and the console's settings; whole-screen coordinates, 0-based.
struct ConsoleState {
  int left = 0, top = 0, right = 79, bottom = 24;
  uint8_t attribute = 7;
  LineWrap wrap = LineWrap::NextRow;
};

ConsoleState state;

constexpr uint8_t kBlank = ' ';

TextCell& cell_at(int column, int row) { return pc_screen.cells[row][column]; }

void fill_row(int row, int from, int to, uint8_t attribute) {
  for (int column = from; column <= to; ++column) cell_at(column, row) = {kBlank, attribute};
}

void copy_row(int from_row, int to_row) {
  for (int column = state.left; column <= state.right; ++column) cell_at(column, to_row) = cell_at(column, from_row);
}

void scroll_window_up() {
  for (int row = state.top; row < state.bottom; ++row) copy_row(row + 1, row);
  fill_row(state.bottom, state.left, state.right, state.attribute);
}

void line_feed() {
  if (pc_screen.cursor_row < state.bottom)
    ++pc_screen.cursor_row;
  else
    scroll_window_up();
}

void write_cell(char c) {
  cell_at(pc_screen.cursor_column, pc_screen.cursor_row) = {static_cast<uint8_t>(c), state.attribute};
  if (pc_screen.cursor_column < state.right) {
    ++pc_screen.cursor_column;
    return;
  }
  pc_screen.cursor_column = state.left;
  if (state.wrap == LineWrap::NextRow) line_feed();
}

}  // namespace

void console_text_mode(int columns) {
  pc_screen.kind = ScreenKind::Text;
  pc_screen.text_columns = columns == 40 ? 40 : 80;
  for (int row = 0; row < kTextRows; ++row) fill_row(row, 0, kMaxTextColumns - 1, 7);
  state.left = 0;
  state.top = 0;
  state.right = pc_screen.text_columns - 1;
  state.bottom = kTextRows - 1;
  state.attribute = 7;
  pc_screen.cursor_column = 0;
  pc_screen.cursor_row = 0;
}

void console_window(int left, int top, int right, int bottom) {
  const int last_column = pc_screen.text_columns;
  if (left < 1 || top < 1 || right > last_column || bottom > kTextRows || left > right || top > bottom) return;
  state.left = left - 1;
  state.top = top - 1;
  state.right = right - 1;
  state.bottom = bottom - 1;
  pc_screen.cursor_column = state.left;
  pc_screen.cursor_row = state.top;
}

void console_clear_window() {
  for (int row = state.top; row <= state.bottom; ++row) fill_row(row, state.left, state.right, state.attribute);
  pc_screen.cursor_column = state.left;
  pc_screen.cursor_row = state.top;
}

void console_goto(int column, int row) {
  const int x = state.left + column - 1;
  const int y = state.top + row - 1;
  if (x < state.left || x > state.right || y < state.top || y > state.bottom) return;
  pc_screen.cursor_column = x;
  pc_screen.cursor_row = y;
}

int console_column() { return pc_screen.cursor_column - state.left + 1; }
int console_row() { return pc_screen.cursor_row - state.top + 1; }
void console_set_attribute(uint8_t attribute) { state.attribute = attribute; }
uint8_t console_attribute() { return state.attribute; }
void console_set_cursor_shape(CursorShape shape) { pc_screen.cursor_shape = shape; }
void console_set_line_wrap(LineWrap wrap) { state.wrap = wrap; }
LineWrap console_line_wrap() { return state.wrap; }

void console_put_char(char c) {
  switch (c) {
    case '\r': pc_screen.cursor_column = state.left; break;
    case '\n': line_feed(); break;
    case '\b':
      if (pc_screen.cursor_column > state.left) --pc_screen.cursor_column;
      break;
    case '\a': break;
    default: write_cell(c);
  }
}

void console_put_glyph(uint8_t character) { write_cell(static_cast<char>(character)); }

void console_print(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  for (const char* p = text; *p; ++p) console_put_char(*p);
}

void console_insert_line() {
  for (int row = state.bottom; row > pc_screen.cursor_row; --row) copy_row(row - 1, row);
  fill_row(pc_screen.cursor_row, state.left, state.right, state.attribute);
}

int console_read_line(char* buffer, int max_length) {
  int length = 0;
  for (;;) {
    const uint16_t key = bios_read_key();
    const char c = static_cast<char>(key & 0xFF);
    if (c == '\r') break;
    if (c == '\b') {
      if (length == 0) continue;
      --length;
      console_print("\b \b");
      continue;
    }
    if (static_cast<unsigned char>(c) < ' ' || length >= max_length) continue;
    buffer[length++] = c;
    console_put_char(c);
  }
  buffer[length] = '\0';
  return length;
}
