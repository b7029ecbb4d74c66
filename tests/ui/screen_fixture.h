// The user interface's PC screens under test: a fresh machine showing its
// text screen, a scratch current directory, and screen dumps taken by the
// headless frontend's key script compared with the expected pictures in
// expected/.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/machine.h"
#include "hardware/video_display.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "support/fresh_machine.h"
#include "support/pc_input.h"
#include "support/test_support.h"

inline const std::filesystem::path kExpectedScreens = std::filesystem::path(__FILE__).parent_path() / "expected";

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The dump the key script wrote as NAME.txt against expected/EXPECTED.txt.
// An expected picture that does not exist yet is written from the dump, for
// a person to look at before it is checked in; the test fails meanwhile.
inline void expect_screen(const std::string& dump, const std::string& expected) {
  SCOPED_TRACE("screen dump " + dump + " against expected/" + expected + ".txt");
  ASSERT_TRUE(std::filesystem::exists(dump + ".txt")) << "the key script never got to {screen " << dump << "}";
  const std::string shown = read_text(dump + ".txt");
  const std::filesystem::path expected_path = kExpectedScreens / (expected + ".txt");
  if (!std::filesystem::exists(expected_path)) {
    std::ofstream(expected_path, std::ios::binary) << shown;
    FAIL() << "no expected picture: written from the dump, check it";
  }
  EXPECT_EQ(shown, read_text(expected_path));
}

// Row (1-25) of a dump, without its line end.
inline std::string dump_row(const std::string& dump, int row) {
  std::istringstream lines(read_text(dump + ".txt"));
  std::string line;
  for (int k = 0; k < row && std::getline(lines, line); ++k) {
  }
  return line;
}

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_pc_input();
    mouse_install(false);
    graphics_reset();
    fresh_machine();
    sam.display_base = 0x0400;
    text_screen_init();
    display_init(true);
  }
  void TearDown() override {
    reset_pc_input();
    machine = Machine{};
  }

  // The key script that the screen under test will read, from its first poll.
  static void keys(const std::string& script) { start_key_script(script.c_str()); }

  ScratchDirectory scratch;
};
