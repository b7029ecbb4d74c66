// Whole runs of the emulator: start-up with a small ROM of our own, the main
// loop, keys typed by the headless frontend's script, and F10 to leave. Where
// the program stood when F10 stopped it shows whether it saw its key.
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
#include "support/test_support.h"

namespace {

class KeyboardSession : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    delete[] bus.address_space;
    delete[] bus.upper_ram;
    delete[] bus.second_rom;
    bus = BusState{};
  }
  static void reset() {
    frontend_stop();
    unsetenv("ORVELLE_KEYS");
    keyboard_port_reset();
    bios_reset();
    bios_set_equipment(1, 1, false);
    options = EmulatorOptions{};
    equipment = PcEquipment{};
    cartridge_info = CartridgeInfo{};
    keyboard = KeyboardState{};
    key_hook_active = false;
    joystick = JoystickState{};
    loop = LoopState{};
    cpu = CpuState{};
    trace_on = false;
    cycle_count = 0;
  }

  // Runs the emulator with the options until the script's F10; returns its last line.
  std::string run(const MiniAssembler& program, const char* keys, std::vector<std::string> arguments) {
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

TEST_F(KeyboardSession, BiosModeTypesIntoTheRomsKeyboardPoll) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}a{wait 60}{F10}", {}), break_line(program.address_of("found")));
}

TEST_F(KeyboardSession, BiosModeWithoutTheKeyKeepsPolling) {
  const MiniAssembler program = key_waiter();
  EXPECT_NE(run(program, "{wait 10}b{wait 60}{F10}", {}), break_line(program.address_of("found")));
}

TEST_F(KeyboardSession, HardwareModeShowsAltAnd2AsShift2InTheMatrix) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_EQ(run(program, "{wait 10}{hold Alt+2 10}{wait 10}{F10}", {"/K"}), break_line(program.address_of("found")));
}

TEST_F(KeyboardSession, HardwareModeWithout2StaysScanning) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_NE(run(program, "{wait 10}{hold Alt+3 10}{wait 10}{F10}", {"/K"}), break_line(program.address_of("found")));
}

TEST_F(KeyboardSession, CtrlF1LeavesHardwareModeAndTheRomPollIsAnsweredAgain) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}{Ctrl+F1}{wait 10}a{wait 60}{F10}", {"/K"}), break_line(program.address_of("found")));
}

}  // namespace
