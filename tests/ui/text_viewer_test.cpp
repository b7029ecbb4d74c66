#include "ui/text_viewer.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "screen_fixture.h"

namespace {

class TextViewer : public ScreenFixture {
 protected:
  static void write_text(const char* name, const std::string& text) {
    write_file(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
};

std::string numbered_lines(int count, const char* what) {
  std::string text;
  char line[80];
  for (int k = 1; k <= count; ++k) {
    std::snprintf(line, sizeof line, "Line %03d of %s\n", k, what);
    text += line;
  }
  return text;
}

struct ViewerCase {
  const char* what;
  std::string text;
  std::string keys;
  // Each dump the keys take, with the expected picture it must show.
  std::vector<std::pair<std::string, std::string>> dumps;
};

std::string with_lines(std::string text, std::initializer_list<std::pair<int, const char*>> replacements) {
  for (const auto& [number, line] : replacements) {
    size_t at = 0;
    for (int k = 1; k < number; ++k) at = text.find('\n', at) + 1;
    text.replace(at, text.find('\n', at) - at, line);
  }
  return text;
}

TEST_F(TextViewer, PagesMovementAndEdgeCases) {
  std::string hundred_chars;
  for (int k = 0; k < 10; ++k) hundred_chars += "ABCDEFGHI" + std::to_string(k);
  const ViewerCase cases[] = {
      // The first page: five lines, sixteen empty rows; line 1, 99%. Line
      // down on the last line does nothing; line up on the first page
      // redraws it from the top.
      {"five lines", "one\ntwo\nthree\nfour\nfive\n",
       "{screen a}{Down}{screen b}{Up}{screen c}{Esc}",
       {{"a", "viewer_five_lines"}, {"b", "viewer_five_lines"}, {"c", "viewer_five_lines"}}},
      // A hundred lines: End fills the 21 rows with lines 80-100 (no empty
      // row: the last line is the file's), and 79 lines can be scrolled back.
      {"a hundred lines", numbered_lines(100, "a hundred"),
       "{screen first}{End}{screen end}{PgUp}{screen pgup}{Up}{screen up}{Down}{screen down}{PgDn}{screen pgdn}"
       "{Home}{screen home}{Esc}",
       {{"first", "viewer_hundred_first"},
        {"end", "viewer_hundred_end"},
        {"pgup", "viewer_hundred_pgup"},
        {"up", "viewer_hundred_up"},
        {"down", "viewer_hundred_pgup"},
        {"pgdn", "viewer_hundred_end"},
        {"home", "viewer_hundred_first"}}},
      // The last 22 characters of a 100-character line overwrite the start of its row.
      {"a long line", hundred_chars + "\nnext\n", "{screen long}{Esc}", {{"long", "viewer_long_line"}}},
      // Tabs to the next stop of eight, bytes above $7F and control bytes as
      // their code page 437 glyphs, CR LF line ends as one.
      {"tabs and odd bytes",
       "a\tb\tc\n12345678\tnine\n\x80\x81\xE9\xFE\xFF high\n\x01\x07\x08\x1B\x7F\r control\ndos line\r\n\tlast",
       "{screen odd}{Esc}",
       {{"odd", "viewer_odd_bytes"}}},
      {"an empty file", "", "{screen empty}{End}{screen empty_end}{Esc}",
       {{"empty", "viewer_empty"}, {"empty_end", "viewer_empty"}}},
      {"no final newline", "first\nlast without a newline", "{screen nonl}{Esc}", {{"nonl", "viewer_no_final_newline"}}},
  };
  for (const ViewerCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_text("view.txt", c.text);
    keys(c.keys);
    EXPECT_TRUE(view_text_file("VIEW.TXT", "\xFE\xFE TEST \xFE\xFE", 4));
    for (const auto& [dump, expected] : c.dumps) expect_screen(dump, expected);
  }
}

TEST_F(TextViewer, SearchIgnoresCaseAndStartsBelowTheTopRow) {
  const std::string text = with_lines(numbered_lines(60, "the search"),
                                      {{1, "abc on the top row"}, {10, "here: xAbCx"}, {40, "and ABC again"}});
  write_text("search.txt", text);
  keys("{F4}{screen none}"                  // search again before any search: nothing
       "{F3}ab{screen prompt}c{Enter}{screen found}"  // line 1 is the top row: not looked at
       "{F4}{screen again}"                 // the next matching line
       "{F4}{screen no_more}"               // no further match: the page stays
       "{F3}{Enter}{F4}{screen empty}"      // an empty search text: nothing
       "{Esc}");
  ASSERT_TRUE(view_text_file("search.txt", "SEARCH", 1));
  expect_screen("none", "viewer_search_start");
  expect_screen("prompt", "viewer_search_prompt");
  expect_screen("found", "viewer_search_found");
  expect_screen("again", "viewer_search_again");
  expect_screen("no_more", "viewer_search_again");
  expect_screen("empty", "viewer_search_again");
}

TEST_F(TextViewer, EveryLeaveKeyLeaves) {
  write_text("short.txt", "short\n");
  for (const char* key : {"{Esc}", "q", "Q", "x", "-", "{F10}", "{Shift+F10}", "{Alt+F10}", "{Ctrl+c}", "{Alt+q}",
                          "{Alt+x}", "{Shift+F5}"}) {
    SCOPED_TRACE(key);
    keys(key);
    EXPECT_TRUE(view_text_file("short.txt", "KEYS", 2));
  }
}

TEST_F(TextViewer, AHugeFileMovesByPagesAtEitherEnd) {
  constexpr int kLines = 300000;
  std::string text;
  text.reserve(kLines * 12);
  for (int k = 1; k <= kLines; ++k) text += "Line " + std::to_string(k) + "\n";
  write_text("huge.txt", text);
  keys("{End}{screen end}{PgUp}{PgUp}{PgUp}{PgUp}{PgUp}{PgUp}{screen back}{Home}{screen home}{Esc}");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(view_text_file("huge.txt", "HUGE", 1));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  // Row 3 is the window's first text row.
  EXPECT_TRUE(dump_row("end", 3).starts_with("\u2551Line 299980 ")) << dump_row("end", 3);
  // Six pages back is further than the remembered lines reach: the file is read again.
  EXPECT_TRUE(dump_row("back", 3).starts_with("\u2551Line 299854 ")) << dump_row("back", 3);
  EXPECT_TRUE(dump_row("home", 3).starts_with("\u2551Line 1 ")) << dump_row("home", 3);
}

TEST_F(TextViewer, AMissingFileShowsNothing) {
  const PcScreen before = pc_screen;
  EXPECT_FALSE(view_text_file("missing.txt", "MISSING", 1));
  EXPECT_FALSE(view_text_file(".", "A DIRECTORY", 1));
  ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
  EXPECT_FALSE(view_text_file("pipe.txt", "A NAMED PIPE", 1));
  EXPECT_EQ(std::memcmp(&before, &pc_screen, sizeof before), 0);
}

TEST_F(TextViewer, LeavesAClearedScreenWithTheSettingsItFound) {
  write_text("short.txt", "short\n");
  console_set_line_wrap(LineWrap::NextRow);
  keys("{Esc}");
  ASSERT_TRUE(view_text_file("short.txt", "SETTINGS", 2));
  EXPECT_EQ(console_line_wrap(), LineWrap::NextRow);
  EXPECT_EQ(pc_screen.cursor_shape, CursorShape::Underline);
  EXPECT_EQ(console_attribute(), 7);
  EXPECT_EQ(pc_screen.cells[24][79].character, ' ');
}

}  // namespace
