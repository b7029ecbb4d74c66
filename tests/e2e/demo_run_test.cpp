// The emulator as a user runs it: a process started in a folder holding the
// demo ROM, headless, typing a key script; its screen dumps and the files it
// writes are compared with the expected ones. A dump that differs is kept in
// the build's e2e/actual folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/wav_file.h"
#include "tools/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace.write("dragrom.dgn", read_bytes(DEMO_ROM_FILE));
    fs::create_directory(workspace.directory() / "cassette");
  }

  // Runs orvelle with the script; F10 ends it after the script, and at the
  // latest after a safety number of fields.
  ToolResult run(const std::string& keys, const std::vector<std::string>& options = {}) {
    setenv("ORVELLE_FRONTEND", "headless", 1);
    setenv("ORVELLE_KEYS", (keys + "{wait 5}{F10}").c_str(), 1);
    setenv("ORVELLE_FIELDS", "5000", 1);
    ToolResult result = workspace.run(ORVELLE_PROGRAM, options);
    unsetenv("ORVELLE_KEYS");
    unsetenv("ORVELLE_FIELDS");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("ORVELLE <DEBUG>: Break @ "), std::string::npos) << result.out;
    return result;
  }

  // The dump (NAME.txt or NAME.png) is the expected one.
  void expect_dump(const std::string& file) {
    SCOPED_TRACE(file);
    const fs::path actual = workspace.directory() / file;
    ASSERT_TRUE(fs::exists(actual)) << "no dump " << file;
    const Bytes expected = read_bytes(fs::path(EXPECTED_DIR) / file);
    const Bytes got = read_bytes(actual);
    if (got != expected) {
      fs::create_directories(ACTUAL_DIR);
      fs::copy_file(actual, fs::path(ACTUAL_DIR) / file, fs::copy_options::overwrite_existing);
      ADD_FAILURE() << file << " differs from the expected one; the dump is in " << ACTUAL_DIR;
    }
  }

  ToolWorkspace workspace;
};

// A cassette file as the demo ROM writes it: a leader, the header block, a
// leader, one data block and the end-of-file block; each block followed by
// one leader byte.
Bytes cassette_block(uint8_t type, const std::string& payload) {
  Bytes block = {0x3C, type, static_cast<uint8_t>(payload.size())};
  unsigned sum = type + payload.size();
  for (char c : payload) {
    block.push_back(static_cast<uint8_t>(c));
    sum += static_cast<uint8_t>(c);
  }
  block.push_back(static_cast<uint8_t>(sum));
  block.push_back(0x55);
  return block;
}

Bytes cassette_file(const std::string& name, const std::string& text) {
  Bytes file(128, 0x55);
  std::string header = name;
  header.resize(8, ' ');
  header += std::string("\x01\xFF\x00\x03\x00\x03\x00", 7);  // data, ASCII, no gaps, at $0300
  Bytes block = cassette_block(0x00, header);
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), 128, 0x55);
  block = cassette_block(0x01, text);
  file.insert(file.end(), block.begin(), block.end());
  block = cassette_block(0xFF, "");
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

TEST_F(DemoRun, TitleScreenAndTypedText) {
  run("{wait 20}{screen title}1{wait 3}Hello, World{Enter}abc 123{wait 5}{screen typed}");
  expect_dump("title.txt");
  expect_dump("typed.txt");
}

// With /K the emulator leaves the keyboard to the ROM, whose own routine
// scans the key matrix.
TEST_F(DemoRun, TypedTextThroughTheRomsOwnKeyboardScan) {
  run("{wait 20}1{wait 3}typed by the rom{wait 5}{screen typed_k}", {"/K"});
  expect_dump("typed_k.txt");
}

TEST_F(DemoRun, GraphicsPictures) {
  std::string keys = "{wait 20}2";
  for (int picture = 1; picture <= 8; ++picture) keys += "{wait 40}{screen picture" + std::to_string(picture) + "}{Enter}";
  run(keys + "{wait 20}{screen semigraphics}");
  for (int picture = 1; picture <= 8; ++picture) expect_dump("picture" + std::to_string(picture) + ".png");
  expect_dump("semigraphics.txt");
}

TEST_F(DemoRun, TapeSavedAndLoadedBack) {
  run("{wait 20}1{wait 3}Hi there{Esc}{wait 3}4{wait 3}S{wait 3}demo{Enter}{wait 40}{screen saved}");
  expect_dump("saved.txt");
  // Unshifted letters type capitals, shifted ones lower case.
  EXPECT_EQ(workspace.read("cassette/DEMO.CAS"), cassette_file("DEMO", "hI THERE"));

  // A new run loads it, and a tape made here.
  workspace.write("cassette/OTHER.CAS", cassette_file("OTHER", "MADE BY THE TEST"));
  run("{wait 20}4{wait 3}L{wait 3}demo{Enter}{wait 40}{screen loaded}{Enter}{wait 3}"
      "4{wait 3}L{wait 3}other{Enter}{wait 40}{screen loaded_other}");
  expect_dump("loaded.txt");
  expect_dump("loaded_other.txt");
}

TEST_F(DemoRun, MissingTapeIsReported) {
  run("{wait 20}4{wait 3}L{wait 3}nothing{Enter}{wait 60}{screen not_found}");
  expect_dump("not_found.txt");
}

TEST_F(DemoRun, PrinterLineGoesToPrinterOut) {
  run("{wait 20}5{wait 10}", {"/FILE"});
  EXPECT_EQ(workspace.read("printer.out"), Bytes({'H', 'E', 'L', 'L', 'O', ' ', 'F', 'R', 'O', 'M', ' ', 'T', 'H', 'E', ' ',
                                                  'O', 'R', 'V', 'E', 'L', 'L', 'E', ' ', 'D', 'E', 'M', 'O', ' ', 'R', 'O',
                                                  'M', '\r'}));
}

// F1 and Alt+F1 over the running demo show the help and info screens, and F1
// brings back the demo's screen as it was. (The info screen's port lines
// follow the PC's devices, so only the machine's own lines are compared.)
TEST_F(DemoRun, HelpAndInfoScreensOverTheDemo) {
  run("{wait 20}{F1}{wait 2}{screen help}{F1}{wait 2}{Alt+F1}{wait 2}{screen info}{F1}{wait 5}{screen back}");
  expect_dump("help.txt");
  const Bytes info_dump = workspace.read("info.txt");
  const std::string info(info_dump.begin(), info_dump.end());
  for (const char* line : {"ORVELLE V1.3  --  INFO SCREEN", "Architecture:    Dragon 32", "Keyboard Mode:   O/S Breakpoint",
                           "Cassette Status: Ready", "Cassette Mode:   Closed", "Last DOS File:   None",
                           "Display Mode:   #-1 @ $0400-$05FF, Text Mode (Screen 0,0)"})
    EXPECT_NE(info.find(line), std::string::npos) << line;
  EXPECT_EQ(workspace.read("back.txt"), read_bytes(fs::path(EXPECTED_DIR) / "title.txt"));
}

TEST_F(DemoRun, ServiceInterfaceIdentifies) {
  run("{wait 20}6{wait 5}{screen service}");
  expect_dump("service.txt");
}

// The joystick item follows the mouse (there is no game adapter) and its button.
TEST_F(DemoRun, JoystickFollowsTheMouse) {
  run("{wait 20}3{wait 5}{mouse 0 0}{wait 5}{screen joystick_corner}{mouse 639 199}{mouse-buttons 1}{wait 5}"
      "{screen joystick_pressed}");
  expect_dump("joystick_corner.txt");
  expect_dump("joystick_pressed.txt");
}

// The sound item plays a tone on the DAC, then one on the single-bit output.
// With the demo's delay routine a DAC period takes halves of 221 and 229
// cycles (894886 / 450 Hz) and a single-bit half period 234 cycles (894886 /
// 468 Hz); the recording shows both, one after the other.
TEST_F(DemoRun, SoundItemRecordsBothTones) {
  setenv("ORVELLE_AUDIO", "sound.wav", 1);
  run("{wait 20}7{wait 30}");
  unsetenv("ORVELLE_AUDIO");
  const WavFile wav = read_wav(workspace.directory() / "sound.wav");
  ASSERT_EQ(wav.problem, "");
  const std::vector<size_t> crossings = zero_crossings(wav.samples);
  ASSERT_GT(crossings.size(), 1000u) << "no tone recorded";
  // The two tones, taken well inside each: 400 periods of each, about a fifth
  // of a second and a tenth.
  const size_t start = crossings.front();
  const size_t dac_at = start + wav.sample_rate / 20;
  const size_t single_bit_at = start + wav.sample_rate * 22 / 100;
  const auto frequency_between = [&](size_t from, size_t to) {
    std::vector<int16_t> part(wav.samples.begin() + static_cast<long>(from), wav.samples.begin() + static_cast<long>(to));
    return tone_frequency(part, wav.sample_rate);
  };
  EXPECT_NEAR(frequency_between(dac_at, dac_at + wav.sample_rate / 10), 894886.0 / 450, 20.0);
  EXPECT_NEAR(frequency_between(single_bit_at, single_bit_at + wav.sample_rate / 20), 894886.0 / 468, 20.0);
}

// A breakpoint on the ROM's joystick routine stops the program when the
// joystick item calls it: the trace window shows the routine's address and
// its first instruction, made an RTS by the emulator, which does its work.
// (Only these lines are compared: the rest moves with every change of the ROM.)
TEST_F(DemoRun, MonitorStopsAtBreakpointOnDemoRoutine) {
  run("{wait 20}{Ctrl+B}{wait 2}{Ctrl+S}{wait 2}BD52{Enter}{wait 2}{Ctrl+O}{wait 5}3{wait 10}{screen monitor}"
      "{Ctrl+S}{wait 2}FFFF{Enter}{wait 2}{Ctrl+O}");
  const Bytes dump = workspace.read("monitor.txt");
  const std::string screen(dump.begin(), dump.end());
  EXPECT_NE(screen.find("\nPC:BD52 S:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n39       RTS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("JOYSTICK: THE MOUSE"), std::string::npos) << screen;
}

}  // namespace
