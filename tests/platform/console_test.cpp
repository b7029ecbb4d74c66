#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "platform/keyboard_port.h"

namespace {

std::string row_text(int row, int from_column, int count) {  // 1-based whole-screen coordinates
  std::string text;
  for (int k = 0; k < count; ++k) text += static_cast<char>(pc_screen.cells[row - 1][from_column - 1 + k].character);
  return text;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_screen = PcScreen{};
    console_set_line_wrap(LineWrap::NextRow);
    console_text_mode(40);
  }
};

TEST_F(ConsoleTest, TextModeClearsTheWholeScreen) {
  console_print("junk");
  console_text_mode(80);
  EXPECT_EQ(pc_screen.text_columns, 80);
  EXPECT_EQ(row_text(1, 1, 4), "    ");
  EXPECT_EQ(pc_screen.cells[24][79].attribute, 7);
  EXPECT_EQ(console_column(), 1);
  EXPECT_EQ(console_row(), 1);
}

TEST_F(ConsoleTest, WindowedOutputUsesWindowCoordinatesAndAttribute) {
  console_window(5, 1, 36, 16);
  console_set_attribute(0x20);
  console_goto(2, 3);
  console_print("A%02X", 0x5B);
  EXPECT_EQ(row_text(3, 6, 3), "A5B");
  EXPECT_EQ(pc_screen.cells[2][5].attribute, 0x20);
  EXPECT_EQ(console_column(), 5);
  EXPECT_EQ(console_row(), 3);
  // A position outside the window is ignored.
  console_goto(33, 1);
  EXPECT_EQ(console_column(), 5);
}

TEST_F(ConsoleTest, LineEndsAndBackspace) {
  console_window(1, 17, 40, 25);
  console_print("abc\r\nxy\bZ");
  EXPECT_EQ(row_text(17, 1, 3), "abc");
  EXPECT_EQ(row_text(18, 1, 2), "xZ");
  console_print("\n");  // a line feed alone keeps the column
  EXPECT_EQ(console_row(), 3);
  EXPECT_EQ(console_column(), 3);
}

TEST_F(ConsoleTest, TextPastTheRightEdge) {
  struct Case {
    LineWrap wrap;
    std::string row1, row2;
    int cursor_row;
  };
  const Case cases[] = {
      {LineWrap::NextRow, "   CD", "EF   ", 2},
      {LineWrap::SameRow, "EF CD", "     ", 1},
  };
  for (const Case& c : cases) {
    SetUp();
    console_set_line_wrap(c.wrap);
    console_window(1, 1, 5, 2);
    console_goto(4, 1);
    console_print("CDEF");
    EXPECT_EQ(row_text(1, 1, 5), c.row1);
    EXPECT_EQ(row_text(2, 1, 5), c.row2);
    EXPECT_EQ(console_row(), c.cursor_row);
    EXPECT_EQ(console_column(), 3);
  }
}

TEST_F(ConsoleTest, LastCellWithSameRowWrapDoesNotScroll) {
  console_set_line_wrap(LineWrap::SameRow);
  console_window(5, 1, 36, 16);
  console_goto(1, 1);
  console_print("top");
  console_goto(32, 16);
  console_print("Z");
  EXPECT_EQ(row_text(1, 5, 3), "top");
  EXPECT_EQ(row_text(16, 36, 1), "Z");
  EXPECT_EQ(console_row(), 16);
  EXPECT_EQ(console_column(), 1);
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  console_print("outside");
  console_window(1, 23, 40, 25);
  console_print("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(row_text(1, 1, 7), "outside");
  EXPECT_EQ(row_text(23, 1, 3), "two");
  EXPECT_EQ(row_text(24, 1, 5), "three");
  EXPECT_EQ(row_text(25, 1, 4), "four");
}

TEST_F(ConsoleTest, ClearAndInsertLineStayInsideTheWindow) {
  console_print("keep");
  console_window(1, 17, 40, 19);
  console_print("r1\r\nr2\r\nr3");
  console_goto(1, 2);
  console_insert_line();
  EXPECT_EQ(row_text(17, 1, 2), "r1");
  EXPECT_EQ(row_text(18, 1, 2), "  ");
  EXPECT_EQ(row_text(19, 1, 2), "r2");
  console_set_attribute(0x1E);
  console_clear_window();
  EXPECT_EQ(row_text(17, 1, 2), "  ");
  EXPECT_EQ(pc_screen.cells[18][39].attribute, 0x1E);
  EXPECT_EQ(row_text(1, 1, 4), "keep");
}

TEST_F(ConsoleTest, LineInputEchoesAndEditsWithBackspace) {
  bios_keyboard_reset();
  keyboard_port_reset();
  // 1, 2, Backspace, 3, Enter as scan codes.
  for (uint8_t code : {0x02, 0x03, 0x0E, 0x04, 0x1C}) {
    keyboard_press({code, false});
    keyboard_release({code, false});
  }
  console_window(1, 17, 40, 25);
  char line[8];
  EXPECT_EQ(console_read_line(line, 7), 2);
  EXPECT_STREQ(line, "13");
  EXPECT_EQ(row_text(17, 1, 3), "13 ");
}

TEST_F(ConsoleTest, LineInputKeepsAtMostItsLength) {
  bios_keyboard_reset();
  keyboard_port_reset();
  for (uint8_t code : {0x02, 0x03, 0x04, 0x05, 0x1C}) {
    keyboard_press({code, false});
    keyboard_release({code, false});
  }
  char line[3];
  EXPECT_EQ(console_read_line(line, 2), 2);
  EXPECT_STREQ(line, "12");
}

}  // namespace
