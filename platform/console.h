// The text console on the PC screen: text modes, an output window, attributes,
// formatted output and line input. Coordinates are 1-based like the PC's text
// console library: columns 1-40 or 1-80, rows 1-25; the cursor position is
// relative to the current window.
#pragma once
#include <cstdint>
#include "platform/pc_screen.h"

// Switches the PC to a text mode of 40 or 80 columns by 25 rows: leaves any
// graphics mode, clears the screen, sets the window to the whole screen,
// attribute 7, cursor to the top left.
void console_text_mode(int columns);

// Output window, inclusive whole-screen coordinates; the cursor goes to its top left.
void console_window(int left, int top, int right, int bottom);
void console_clear_window();  // fills the window with spaces in the current attribute
void console_goto(int column, int row);  // window-relative
int console_column();  // window-relative cursor column
int console_row();     // window-relative cursor row
void console_set_attribute(uint8_t attribute);
uint8_t console_attribute();
void console_set_cursor_shape(CursorShape shape);

// Where text that runs past the window's right edge goes: to the start of the
// next row (scrolling at the bottom), or to the start of the same row.
enum class LineWrap : uint8_t { NextRow, SameRow };
void console_set_line_wrap(LineWrap wrap);
LineWrap console_line_wrap();

// Character output: "\r" to the window's left edge, "\n" down one row
// (scrolling the window at its bottom), "\b" left one column, "\a" rings the
// bell (nothing), anything else is written at the cursor.
void console_put_char(char c);
// Writes the character's own glyph at the cursor, control codes included
// (a text viewer shows a file's bytes as they are).
void console_put_glyph(uint8_t character);
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_insert_line();  // inserts a blank row at the cursor row, the rest of the window moves down

// Line input with echo and backspace, ended by Enter; at most max_length
// characters are kept (buffer holds max_length + 1 bytes). Returns the number
// of characters read.
int console_read_line(char* buffer, int max_length);
