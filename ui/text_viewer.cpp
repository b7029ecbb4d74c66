#include "ui/text_viewer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

constexpr int kPageRows = 21;     // rows of text in the window
constexpr int kTextColumns = 78;  // columns of text in the window
constexpr int kRememberedLines = 120;
constexpr int kSearchLength = 67;
constexpr int kTabWidth = 8;

constexpr TextWindow kTextArea = {2, 3, 79, 23};

constexpr uint8_t kTextAttribute = 0x30;        // black on cyan
constexpr uint8_t kFrameAttribute = 0x3F;       // white on cyan
constexpr uint8_t kTitleBackground = 0x70;      // light grey, under the caller's colour
constexpr uint8_t kHelpAttribute = 0x74;        // red on light grey
constexpr uint8_t kSearchAttribute = 0x76;      // brown on light grey
constexpr uint8_t kLinesBackAttribute = 0x78;   // dark grey on light grey

// Code page 437 characters of the frame and the help line.
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kHorizontal = 0xCD, kVertical = 0xBA;

// The viewer, while one file is shown. line_number counts the lines taken
// from the file: it is the number of the line after the last one taken, so
// the top row shows line_number - kPageRows. line_starts holds where the
// most recently taken lines start, oldest first.
struct Viewer {
  FILE* file = nullptr;
  int64_t line_number = 1;
  int64_t total_lines = 0;
  int64_t line_starts[kRememberedLines] = {};
  int line_start_count = 0;
  int64_t end_position = 0;
  bool at_end = false;
  bool leave = false;
  std::string search_text;  // empty: search again does nothing
};

Viewer viewer;

int64_t position() { return ftello(viewer.file); }
void go_to(int64_t at) { fseeko(viewer.file, at, SEEK_SET); }

void remember_line_start(int64_t at) {
  if (viewer.line_start_count < kRememberedLines) {
    viewer.line_starts[viewer.line_start_count++] = at;
    return;
  }
  std::copy(std::begin(viewer.line_starts) + 1, std::end(viewer.line_starts), std::begin(viewer.line_starts));
  viewer.line_starts[kRememberedLines - 1] = at;
}

// Keys typed while a page is drawn are dropped, so key repeat never queues work.
void discard_waiting_keys() {
  while (bios_key_buffered()) bios_read_key();
}

// The next byte of the current line, or -1 at its end. A CR before the
// newline belongs to the line end (DOS text files); at the end of the file
// eof is set.
int next_line_byte(bool& eof) {
  const int c = std::getc(viewer.file);
  if (c == EOF) {
    eof = true;
    return -1;
  }
  if (c == '\n') return -1;
  if (c == '\r') {
    const int after = std::getc(viewer.file);
    if (after == '\n') return -1;
    if (after != EOF) std::ungetc(after, viewer.file);
  }
  return c;
}

// Puts one byte of a line on the screen; tabs go to the next tab stop, every
// other byte shows as its code page 437 glyph. Returns the new column count.
int put_line_byte(int byte, int columns) {
  if (byte != '\t') {
    console_put_glyph(static_cast<uint8_t>(byte));
    return columns + 1;
  }
  do {
    console_put_char(' ');
    ++columns;
  } while (columns % kTabWidth != 0);
  return columns;
}

void take_line(bool print) {
  ++viewer.line_number;
  remember_line_start(position());
  int columns = 0;
  if (!viewer.at_end) {
    for (int byte; (byte = next_line_byte(viewer.at_end)) >= 0;) {
      if (print) columns = put_line_byte(byte, columns);
    }
    discard_waiting_keys();
  }
  if (print) {
    for (; columns < kTextColumns; ++columns) console_put_char(' ');
  }
}

void show_page() {
  if (viewer.at_end) return;
  int rows = kPageRows;
  if (console_row() == 1) {
    take_line(true);
    --rows;
  }
  for (; rows > 0; --rows) {
    console_print("\n\r");
    take_line(true);
  }
}

void select_text_area() {
  select_window(kTextArea);
  console_set_attribute(kTextAttribute);
}

void show_status() {
  const int column = console_column(), row = console_row();
  console_window(76, 24, 80, 24);
  console_set_attribute(kFrameAttribute);
  const int64_t percent = viewer.line_number * 100 / viewer.total_lines;
  if (percent < 10) console_put_glyph(kHorizontal);
  console_print("%lld%%", static_cast<long long>(std::min<int64_t>(percent, 99)));
  console_window(3, 24, 80, 24);
  console_print("%lld", static_cast<long long>(viewer.line_number - kPageRows));
  for (int k = 0; k < 5; ++k) console_put_glyph(kHorizontal);  // wipes the digits of a longer number
  console_window(79, 1, 80, 1);
  console_set_attribute(kLinesBackAttribute);
  // How many lines can be scrolled back without reading the file again.
  if (viewer.line_start_count < 31) console_put_char(' ');
  if (viewer.line_start_count >= kPageRows + 1)
    console_print("%d", viewer.line_start_count - kPageRows);
  else
    console_put_char(' ');
  select_text_area();
  console_goto(column, row);
}

void print_help_line() {
  console_window(1, 25, 80, 25);
  console_set_attribute(kHelpAttribute);
  console_print("\n\r \x1E \x1F PgUp PgDn HOME END = Scroll \xFE F3 = Search \xFE F4 = Search Again \xFE ESC = Exit");
}

void print_title(const char* title, int colour) {
  console_window(1, 1, 80, 1);
  console_set_attribute(static_cast<uint8_t>(kTitleBackground | (colour & 15)));
  console_print("\n\r");
  for (int k = 40 - static_cast<int>(std::strlen(title) / 2); k > 0; --k) console_put_char(' ');
  console_print("%s", title);
}

void draw_frame_row(int row, uint8_t left, uint8_t middle, uint8_t right) {
  console_goto(1, row);
  console_put_glyph(left);
  for (int k = 0; k < kTextColumns; ++k) console_put_glyph(middle);
  console_put_glyph(right);
}

void draw_frame() {
  console_window(1, 2, 80, 24);
  console_set_attribute(kFrameAttribute);
  console_clear_window();
  draw_frame_row(1, kTopLeft, kHorizontal, kTopRight);
  for (int row = 2; row <= kPageRows + 1; ++row) {
    console_goto(1, row);
    console_put_glyph(kVertical);
    console_goto(80, row);
    console_put_glyph(kVertical);
  }
  draw_frame_row(kPageRows + 2, kBottomLeft, kHorizontal, kBottomRight);
}

// The lines of the file: those taken so far, one for every newline still to
// come, and one for the end of the file.
void count_lines() {
  const int64_t here = position();
  int64_t lines = viewer.line_number - 1;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, viewer.file)) > 0;)
    lines += std::count(buffer, buffer + got, '\n');
  viewer.total_lines = lines + 1;
  viewer.end_position = position();
  go_to(here);
}

// Reads lines from the start again until line_number lines have been passed,
// remembering where each starts, and leaves the ring's last entry on the
// start of line line_number.
void reread_line_starts() {
  go_to(0);
  viewer.line_start_count = 0;
  remember_line_start(0);
  if (viewer.line_number <= 1) {
    viewer.line_number = 1;
    viewer.line_start_count = 0;
    return;
  }
  bool eof = false;
  for (int64_t passed = 1; passed <= viewer.line_number; ++passed) {
    while (next_line_byte(eof) >= 0) {
    }
    discard_waiting_keys();
    if (passed < viewer.line_number) remember_line_start(position());
  }
  --viewer.line_start_count;
}

// Back by extra lines plus a page: 1 for a line up, a page for page up, 0
// to show the last page after a jump to the end.
void go_back(int extra) {
  viewer.at_end = false;
  viewer.line_number -= extra + kPageRows;
  viewer.line_start_count -= extra + kPageRows;
  if (viewer.line_start_count < 0) reread_line_starts();
  go_to(viewer.line_starts[viewer.line_start_count]);
  console_goto(1, 1);
  if (extra == 1 && viewer.line_number > 1) {
    // One new row at the top; the rest are taken unseen so that the file
    // follows the bottom row again.
    console_insert_line();
    take_line(true);
    console_goto(kTextColumns, kPageRows);
    for (int k = 1; k < kPageRows; ++k) take_line(false);
  } else {
    show_page();
  }
  show_status();
}

void line_down() {
  if (viewer.line_number >= viewer.total_lines) return;
  console_print("\n\r");
  take_line(true);
  show_status();
}

void page_down() {
  if (viewer.line_number >= viewer.total_lines) return;
  show_page();
  show_status();
}

void page_down_from_top() {
  console_goto(1, 1);
  page_down();
}

void go_to_start() {
  go_to(0);
  viewer.line_number = 1;
  viewer.line_start_count = 0;
  viewer.at_end = false;
  console_goto(1, 1);
  show_page();
  show_status();
}

void go_to_end() {
  go_to(viewer.end_position);
  viewer.line_start_count = 0;
  viewer.line_number = viewer.total_lines;
  go_back(0);
}

void read_search_text() {
  const int column = console_column(), row = console_row();
  console_window(1, 25, 80, 25);
  console_set_attribute(kSearchAttribute);
  for (int k = 0; k < kTextColumns; ++k) console_put_char(' ');
  console_print("\n\r Search For: ");
  char typed[kSearchLength + 1];
  const int length = console_read_line(typed, kSearchLength);
  viewer.search_text.assign(typed, static_cast<size_t>(length));
  console_print("\n\r");
  print_help_line();
  select_text_area();
  console_goto(column, row);
}

// A whole line for the search; false at the end of the file.
bool read_search_line(std::string& line) {
  line.clear();
  bool eof = false;
  for (int byte; (byte = next_line_byte(eof)) >= 0;) line += static_cast<char>(byte);
  return !(eof && line.empty());
}

char fold_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool contains_search_text(const std::string& line) {
  const auto same = [](char a, char b) { return fold_case(a) == fold_case(b); };
  return std::search(line.begin(), line.end(), viewer.search_text.begin(), viewer.search_text.end(), same) !=
         line.end();
}

// Searches from the second row shown, so that searching again after a match
// finds the next matching line. Without a match nothing changes.
void search(bool again) {
  if (!again) read_search_text();
  if (viewer.search_text.empty()) return;
  const int64_t saved_line = viewer.line_number, saved_position = position();
  viewer.line_number -= kPageRows - 1;
  go_to(viewer.line_starts[std::max(0, viewer.line_start_count - (kPageRows - 1))]);
  std::string line;
  for (;;) {
    const int64_t line_start = position();
    if (!read_search_line(line)) break;
    ++viewer.line_number;
    if (!contains_search_text(line)) continue;
    viewer.at_end = false;
    go_to(line_start);
    --viewer.line_number;
    viewer.line_start_count = 0;
    console_goto(1, 1);
    show_page();
    show_status();
    return;
  }
  go_to(saved_position);
  viewer.line_number = saved_line;
}

void leave() { viewer.leave = true; }
void line_up() { go_back(1); }
void page_up() { go_back(kPageRows); }
void new_search() { search(false); }
void search_again() { search(true); }

struct KeyAction {
  uint8_t code;  // the character upper-cased, or an extended key's scan code
  void (*action)();
};

constexpr KeyAction kKeys[] = {
    // Ctrl C, Ctrl P / Alt Q, Ctrl Q / Alt W, Ctrl X / Alt O, Esc, - / Alt X, Q, X / F10 / Shift F5
    {0x03, leave}, {0x10, leave}, {0x11, leave}, {0x18, leave}, {0x1B, leave}, {0x2D, leave}, {0x51, leave},
    {0x58, leave},
    // Ctrl Enter, Enter, D, M / Right, P / Down
    {0x0A, line_down}, {0x0D, line_down}, {0x44, line_down}, {0x4D, line_down}, {0x50, line_down},
    // H / Up, K / Left, U / Shift F2
    {0x48, line_up}, {0x4B, line_up}, {0x55, line_up},
    // I / PgUp, Ctrl Left, Ctrl Up, Alt Up, Alt Left
    {0x49, page_up}, {0x73, page_up}, {0x8D, page_up}, {0x98, page_up}, {0x9B, page_up},
    {0x20, page_down},  // Space: on from the bottom row
    // Ctrl Right, Ctrl Down, Alt Right, PgDn / Alt Down: a new page from the top row
    {0x74, page_down_from_top}, {0x91, page_down_from_top}, {0x9D, page_down_from_top}, {0xA0, page_down_from_top},
    // G / Home, Ctrl Home, Ctrl PgUp, Alt Home, Alt PgUp
    {0x47, go_to_start}, {0x77, go_to_start}, {0x84, go_to_start}, {0x97, go_to_start}, {0x99, go_to_start},
    // O / End, Ctrl End, Ctrl PgDn, Alt End, Alt PgDn
    {0x4F, go_to_end}, {0x75, go_to_end}, {0x76, go_to_end}, {0x9F, go_to_end}, {0xA1, go_to_end},
    // Alt S, ! / Alt F, = / F3
    {0x1F, new_search}, {0x21, new_search}, {0x3D, new_search},
    // Ctrl L, Alt A, > / F4
    {0x0C, search_again}, {0x1E, search_again}, {0x3E, search_again},
};

constexpr bool codes_are_unique() {
  for (size_t a = 0; a < std::size(kKeys); ++a)
    for (size_t b = a + 1; b < std::size(kKeys); ++b)
      if (kKeys[a].code == kKeys[b].code) return false;
  return true;
}
static_assert(codes_are_unique(), "each key code has one action");

// Extended keys that share an action with a character: F10 with any
// modifier leaves as X does, and PgDn moves its code out of Q's way.
struct ScanAlias {
  uint8_t scan, code;
};
constexpr ScanAlias kScanAliases[] = {{0x44, 0x58}, {0x5D, 0x58}, {0x67, 0x58}, {0x71, 0x58}, {0x51, 0xA0}};

uint8_t key_code(uint16_t word) {
  const uint8_t character = word & 0xFF, scan = word >> 8;
  const bool extended = character == 0 || (character == 0xE0 && scan != 0);
  if (!extended) return static_cast<uint8_t>(fold_case(static_cast<char>(character)));
  for (const ScanAlias& alias : kScanAliases)
    if (alias.scan == scan) return alias.code;
  return scan;
}

void handle_key(uint16_t word) {
  const uint8_t code = key_code(word);
  for (const KeyAction& key : kKeys)
    if (key.code == code) return key.action();
}

}  // namespace

bool view_text_file(const char* dos_path, const char* title, int colour) {
  FILE* file = dos_open_existing(dos_path);
  if (!file) return false;
  viewer = Viewer{};
  viewer.file = file;
  const LineWrap previous_wrap = console_line_wrap();
  console_set_line_wrap(LineWrap::SameRow);  // a long line goes on over the start of its row
  console_text_mode(80);
  console_set_cursor_shape(CursorShape::None);
  print_title(title, colour);
  print_help_line();
  draw_frame();
  select_text_area();
  show_page();
  count_lines();
  show_status();
  while (!viewer.leave) handle_key(bios_read_key());
  std::fclose(viewer.file);
  viewer = Viewer{};
  console_set_line_wrap(previous_wrap);
  console_window(1, 1, 80, 25);
  console_set_attribute(7);
  console_set_cursor_shape(CursorShape::Underline);
  console_clear_window();
  return true;
}
