// A machine with tracing on and the 40-column text screen, its output window
// the trace window, for the trace display and debug monitor tests.
#pragma once
#include <string>
#include <vector>

#include "core/trace_display.h"
#include "cpu_test_fixture.h"
#include "hardware/keyboard.h"
#include "platform/console.h"
#include "platform/pc_screen.h"
#include "support/pc_input.h"
#include "core/machine.h"

class TraceWindowTest : public MachineTest {
 public:
  static constexpr int kTraceTop = 17;  // first screen row of the trace window, counted from 1
  static constexpr int kTraceRows = 9;
  static constexpr int kColumns = 40;

 protected:
  void SetUp() override {
    MachineTest::SetUp();
    pc_screen = PcScreen{};
    console_text_mode(kColumns);
    select_trace_window();
    trace_on = true;
  }

  void TearDown() override {
    reset_pc_input();
    console_text_mode(80);
    MachineTest::TearDown();
  }

  // A fresh machine and screen for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }

  // The characters of one screen row (counted from 1), all 40 columns.
  static std::string screen_row(int row) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) text += static_cast<char>(pc_screen.cells[row - 1][column].character);
    return text;
  }

  // The trace window's rows, each 40 characters.
  static std::vector<std::string> trace_window() {
    std::vector<std::string> rows;
    for (int row = kTraceTop; row < kTraceTop + kTraceRows; ++row) rows.push_back(screen_row(row));
    return rows;
  }

  // Lines as they should fill the window: each padded to the window's width,
  // blank rows below them.
  static std::vector<std::string> window_of(std::vector<std::string> lines) {
    lines.resize(kTraceRows);
    for (std::string& line : lines) line.resize(kColumns, ' ');
    return lines;
  }
};
