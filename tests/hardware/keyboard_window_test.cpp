// The emulator in its window on a virtual X display, typed at with xdotool
// as a person types, in both keyboard modes. Each run is the built orvelle
// program with a small ROM of our own; F10 ends it, and the program counter
// in its last line shows whether the program saw its key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hardware/keyboard_roms.h"
#include "platform/sdl_frontend.h"
#include "support/test_support.h"
#include "core/machine.h"

namespace {

// The test program sits in <build>/tests, the emulator in <build>.
std::filesystem::path emulator_path() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "orvelle";
}

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class KeyboardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("xvfb-run") || !have_program("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    if (!std::filesystem::exists(emulator_path())) GTEST_SKIP() << emulator_path() << " is not built";
    if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  }

  // Starts the emulator in its window, waits for the window, types, presses
  // F10 and returns the emulator's standard output.
  std::string run(const MiniAssembler& program, const std::string& options, const std::string& typing,
                  const std::string& environment = "") {
    write_file("dragrom.dgn", rom_file(program));
    std::ofstream script("session.sh");
    script << "unset ORVELLE_KEYS ORVELLE_FIELDS ORVELLE_SPEED\n"
           << environment << " ORVELLE_FRONTEND=sdl '" << emulator_path().string() << "' " << options
           << " > out.txt 2> err.txt &\n"
           << "emulator=$!\n"
           << "window=$(timeout 20 xdotool search --sync --name '^Orvelle$' | head -n 1)\n"
           << "xdotool mousemove --window \"$window\" 100 100\n"
           << "sleep 1\n"
           << typing << "\n"
           << "sleep 0.5\n"
           << "xdotool keydown F10; sleep 0.2; xdotool keyup F10\n"
           << "for tick in $(seq 50); do kill -0 $emulator 2>/dev/null || break; sleep 0.2; done\n"
           << "kill -9 $emulator 2>/dev/null  # no last line: F10 was not seen\n"
           << "wait $emulator || true  # its last line tells how it ended\n";
    script.close();
    EXPECT_EQ(std::system("timeout 90 xvfb-run -a sh session.sh > /dev/null 2>&1"), 0);
    const std::vector<uint8_t> output = read_file("out.txt");
    return std::string(output.begin(), output.end());
  }

  ScratchDirectory scratch;
};

TEST_F(KeyboardWindow, BiosModeTypesIntoTheRomsKeyboardPoll) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "", "xdotool key a"), break_line(program.address_of("found")));
}

TEST_F(KeyboardWindow, HardwareModeShowsAltAnd2AsShift2InTheMatrix) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_EQ(run(program, "/K", "xdotool keydown alt keydown 2; sleep 0.5; xdotool keyup 2 keyup alt"),
            break_line(program.address_of("found")));
}

TEST_F(KeyboardWindow, CtrlF1LeavesHardwareModeForTheBiosKeyboard) {
  const MiniAssembler program = key_waiter();
  // Held for a few fields, as a person holds a key: the hardware-mapped mode
  // looks at the keys held down once per instruction, not at key events.
  EXPECT_EQ(run(program, "/K", "xdotool keydown ctrl keydown F1; sleep 0.3; xdotool keyup F1 keyup ctrl; sleep 0.5; xdotool key a"),
            break_line(program.address_of("found")));
}

// Waits for a first A, then for a second one.
MiniAssembler second_a_waiter() {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})       // LDS #$7F00
      .label("first").emit({0xBD, 0xBB, 0xE5})  // JSR $BBE5
      .emit({0x81, 'A'})                       // CMPA #'A'
      .branch(0x26, "first")                   // BNE first
      .label("once").emit({0xBD, 0xBB, 0xE5})  // JSR $BBE5
      .emit({0x81, 'A'})                       // CMPA #'A'
      .branch(0x26, "once")                    // BNE once
      .label("twice").branch(0x20, "twice");   // BRA twice
  return program;
}

// At max speed thousands of fields pass while a key is held for 100 ms: the
// window's keyboard repeats in real time, so the key types once.
TEST_F(KeyboardWindow, AtMaxSpeedAKeyHeldFor100msTypesOnce) {
  const MiniAssembler program = second_a_waiter();
  const std::string line = run(program, "", "xdotool keydown a; sleep 0.1; xdotool keyup a", "ORVELLE_SPEED=max");
  // F10 finds the program somewhere in the loop that waits for the second A.
  bool waiting_for_second = line == break_line(kRomKeyboardPoll);
  for (uint16_t pc = program.address_of("once"); pc < program.address_of("twice"); ++pc)
    waiting_for_second = waiting_for_second || line == break_line(pc);
  EXPECT_TRUE(waiting_for_second) << line;
}

}  // namespace
