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
#include "media/dgn_loader.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "support/mini_assembler.h"
#include "support/test_support.h"

namespace {

constexpr uint16_t kRomStart = 0x8000;
constexpr uint16_t kRomKeyboardPoll = 0xBBE5;

// A Dragon 32 ROM image file whose reset entry is the program.
std::vector<uint8_t> rom_file(const MiniAssembler& program) {
  std::vector<uint8_t> rom(0x4000, 0x12);  // NOP
  const std::vector<uint8_t> code = program.finish();
  std::copy(code.begin(), code.end(), rom.begin());
  rom[0xBEC0 - kRomStart] = 0x00;            // the Dragon 32's identification byte
  rom[kRomKeyboardPoll - kRomStart] = 0x39;  // RTS
  rom[0xBFFE - kRomStart] = kRomStart >> 8;  // reset vector
  rom[0xBFFF - kRomStart] = kRomStart & 0xFF;
  const uint8_t header[] = {0xA1, 'D', 'R', 'A', 'G', 'R', 'O', 'M', ' ', 2, 0, 0, 0x80, 0x00, 0x80, 0x00};
  std::vector<uint8_t> file(std::begin(header), std::end(header));
  file.resize(sizeof header + rom.size());
  std::copy(rom.begin(), rom.end(), file.begin() + sizeof header);
  return file;
}

// Calls the ROM's keyboard poll routine until it returns A, then stops at "found".
MiniAssembler key_waiter() {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})  // LDS #$7F00
      .label("poll").emit({0xBD, 0xBB, 0xE5})  // JSR $BBE5
      .emit({0x81, 'A'})                      // CMPA #'A'
      .branch(0x26, "poll")                   // BNE poll
      .label("found").branch(0x20, "found");  // BRA found
  return program;
}

// Scans columns 2 and 7 of the matrix itself until 2 and SHIFT are both down.
MiniAssembler shifted_2_scanner() {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})        // LDS #$7F00
      .emit({0x7F, 0xFF, 0x03})                  // CLR $FF03: direction register B
      .emit({0x86, 0xFF, 0xB7, 0xFF, 0x02})      // LDA #$FF, STA $FF02: all outputs
      .emit({0x86, 0x04, 0xB7, 0xFF, 0x03})      // LDA #4, STA $FF03
      .emit({0xB7, 0xFF, 0x01})                  // STA $FF01
      .emit({0x86, 0x7B, 0xB7, 0xFF, 0x02})      // LDA #$7B, STA $FF02: columns 2 and 7
      // Until both rows read released (the fire buttons read pressed until first sampled) ...
      .label("released").emit({0xB6, 0xFF, 0x00, 0x84, 0x41, 0x81, 0x41})  // LDA $FF00, ANDA #$41, CMPA #$41
      .branch(0x26, "released")
      // ... then until both are down.
      .label("pressed").emit({0xB6, 0xFF, 0x00, 0x84, 0x41})  // LDA $FF00, ANDA #$41
      .branch(0x26, "pressed")
      .label("found").branch(0x20, "found");
  return program;
}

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

  static std::string break_at(uint16_t pc) {
    char line[64];
    std::snprintf(line, sizeof line, "ORVELLE <DEBUG>: Break @ %04X\n", pc);
    return line;
  }

  ScratchDirectory scratch;
};

TEST_F(KeyboardSession, BiosModeTypesIntoTheRomsKeyboardPoll) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}a{wait 60}{F10}", {}), break_at(program.address_of("found")));
}

TEST_F(KeyboardSession, BiosModeWithoutTheKeyKeepsPolling) {
  const MiniAssembler program = key_waiter();
  EXPECT_NE(run(program, "{wait 10}b{wait 60}{F10}", {}), break_at(program.address_of("found")));
}

TEST_F(KeyboardSession, HardwareModeShowsAltAnd2AsShift2InTheMatrix) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_EQ(run(program, "{wait 10}{hold Alt+2 10}{wait 10}{F10}", {"/K"}), break_at(program.address_of("found")));
}

TEST_F(KeyboardSession, HardwareModeWithout2StaysScanning) {
  const MiniAssembler program = shifted_2_scanner();
  EXPECT_NE(run(program, "{wait 10}{hold Alt+3 10}{wait 10}{F10}", {"/K"}), break_at(program.address_of("found")));
}

TEST_F(KeyboardSession, CtrlF1LeavesHardwareModeAndTheRomPollIsAnsweredAgain) {
  const MiniAssembler program = key_waiter();
  EXPECT_EQ(run(program, "{wait 10}{Ctrl+F1}{wait 10}a{wait 60}{F10}", {"/K"}), break_at(program.address_of("found")));
}

}  // namespace
