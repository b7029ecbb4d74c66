// Whole runs of the emulator: start-up with a small ROM of our own, the main
// loop, keys, mouse and joystick moved by the headless frontend's script, and
// F10 to leave. Where the program stood when F10 stopped it shows whether it
// saw what it waited for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/keyboard_roms.h"
#include "media/dgn_loader.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "support/pc_input.h"
#include "support/test_support.h"
#include "core/machine.h"

namespace {

class InputSession : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
  }
  static void reset() {
    reset_pc_input();
    bios_set_equipment(1, 1, false);
    machine = Machine{};
  }

  // Runs the emulator with the options until the script's F10; returns its last line.
  // The PC has a game adapter when the test says so.
  std::string run(const MiniAssembler& program, const char* keys, std::vector<std::string> arguments,
                  bool game_adapter = false) {
    bios_set_equipment(1, 1, game_adapter);
    write_file("dragrom.dgn", rom_file(program));
    setenv("ORVELLE_KEYS", keys, 1);
    arguments.insert(arguments.begin(), "orvelle");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    ExitTrap trap;
    testing::internal::CaptureStdout();
    try {
      startup(static_cast<int>(argv.size()), argv.data());
      main_loop();
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    return testing::internal::GetCapturedStdout();
  }

  ScratchDirectory scratch;
};

TEST_F(InputSession, BiosModeTypesIntoTheRomsKeyboardPoll) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}a{wait 60}{F10}", {}), break_line(program.address_of("found")));
}

TEST_F(InputSession, BiosModeWithoutTheKeyKeepsPolling) {
  const MiniAssembler program = key_waiter();
  EXPECT_NE(run(program, "{wait 10}b{wait 60}{F10}", {}), break_line(program.address_of("found")));
}

TEST_F(InputSession, HardwareModeShowsAltAnd2AsShift2InTheMatrix) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_EQ(run(program, "{wait 10}{hold Alt+2 10}{wait 10}{F10}", {"/K"}), break_line(program.address_of("found")));
}

TEST_F(InputSession, HardwareModeWithout2StaysScanning) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_NE(run(program, "{wait 10}{hold Alt+3 10}{wait 10}{F10}", {"/K"}), break_line(program.address_of("found")));
}

TEST_F(InputSession, CtrlF1LeavesHardwareModeAndTheRomPollIsAnsweredAgain) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}{Ctrl+F1}{wait 10}a{wait 60}{F10}", {"/K"}), break_line(program.address_of("found")));
}

TEST_F(InputSession, GamePortJoystickReachesTheRomsJoystickTable) {
  const MiniAssembler program = joystick_waiter(32);
  EXPECT_EQ(run(program, "{joystick 100 100}{wait 5}{joystick 200 100}{wait 30}{F10}", {"/J"}, true),
            break_line(program.address_of("found")));
}

TEST_F(InputSession, MouseSuppliesTheJoystickWithoutAGamePort) {
  const MiniAssembler program = joystick_waiter(63);
  EXPECT_EQ(run(program, "{mouse 639 100}{wait 30}{F10}", {}), break_line(program.address_of("found")));
}

TEST_F(InputSession, JoystickKeepsItsPositionWithoutAMouse) {
  const MiniAssembler program = joystick_waiter(63);
  EXPECT_EQ(run(program, "{wait 30}{F10}", {}), break_line(program.address_of("found")));
}

}  // namespace
