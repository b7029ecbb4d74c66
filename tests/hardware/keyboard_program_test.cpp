// Programs on the emulated machine read the keyboard while the main loop
// runs them and the headless frontend types a key script.
#include <gtest/gtest.h>

#include <string>

#include "core/cpu_decode.h"
#include "hardware/keyboard_fixture.h"
#include "support/mini_assembler.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kProgram = 0x1000;
constexpr uint16_t kBuffer = 0x0200;
constexpr uint16_t kRomKeyboardPoll = 0xBBE5;
constexpr uint16_t kStackTop = 0x7F00;
constexpr uint16_t kRts = 0x39;

class KeyboardProgram : public KeyboardFixture {
 protected:
  void SetUp() override {
    KeyboardFixture::SetUp();
    ram(kRomKeyboardPoll) = kRts;  // the trap answers before the ROM's routine runs
    ram(kButtonByte) = 0xFF;
    cpu.s = kStackTop;
    cpu.pc = kProgram;
  }

  // The program stores every key the ROM's keyboard poll routine returns at kBuffer on.
  static void place_key_reader() {
    MiniAssembler program(kProgram);
    program.emit({0x8E}).word(kBuffer)               // LDX #buffer
        .label("poll").emit({0xBD}).word(kRomKeyboardPoll)  // JSR poll routine
        .branch(0x27, "poll")                          // BEQ poll
        .emit({0xA7, 0x80})                            // STA ,X+
        .branch(0x20, "poll");                         // BRA poll
    program.place(bus.address_space.get());
  }

  static void run_fields(int count) {
    while (count > 0) {
      const uint32_t before = cycle_count;
      main_loop_pass();
      if (cycle_count < before) --count;
    }
  }

  static std::string typed() { return reinterpret_cast<const char*>(&bus.address_space[kBuffer]); }
};

TEST_F(KeyboardProgram, RomPollRoutineReceivesTranslatedKeys) {
  place_key_reader();
  start_script("Hi{Esc}{End}{Up}{Ctrl+F9}{PgDn}");
  run_fields(100);
  EXPECT_EQ(typed(), "hI\x03\x03^F\r");
}

TEST_F(KeyboardProgram, ProgramThatAsksForLowerCaseGetsIt) {
  place_key_reader();
  start_script("a{wait 20}b");
  run_fields(10);
  mem_write(0x0149, 0);  // as a program asking for lower case does
  run_fields(30);
  EXPECT_EQ(typed(), "Ab");
}

// Keys come with the fields, so a key held for 20 fields has not started to
// repeat yet; held on, it repeats.
TEST_F(KeyboardProgram, HeldKeyRepeatsAfterTheKeyboardsDelay) {
  place_key_reader();
  start_script("{hold a 60}");
  run_fields(20);
  EXPECT_EQ(typed(), "A");
  run_fields(50);
  EXPECT_GT(typed().size(), 10u);
  EXPECT_EQ(typed().find_first_not_of('A'), std::string::npos);
}

TEST_F(KeyboardProgram, CtrlF1SwitchesModesBothWaysAndThePollRoutineFollows) {
  place_key_reader();
  start_script("{Ctrl+F1}{wait 10}ab{wait 10}{Ctrl+F1}{wait 10}x");
  run_fields(8);
  EXPECT_TRUE(key_hook_active);
  EXPECT_EQ(options.keyboard_mode, kHardwareMappedKeyboard);
  run_fields(20);
  EXPECT_EQ(typed(), "") << "with the handler in, the poll routine is not intercepted";
  run_fields(40);
  EXPECT_FALSE(key_hook_active);
  EXPECT_EQ(options.keyboard_mode, kOsBreakpointKeyboard);
  EXPECT_EQ(typed(), "X");
}

// A program that strobes one column and keeps the rows it reads at kBuffer,
// or only the rows of reads that show a key down.
void place_matrix_reader(uint8_t strobe, bool keep_presses_only = false) {
  MiniAssembler program(kProgram);
  program.emit({0x7F, 0xFF, 0x03})          // CLR $FF03: direction register B
      .emit({0x86, 0xFF, 0xB7, 0xFF, 0x02})  // LDA #$FF, STA $FF02: all outputs
      .emit({0x86, 0x04, 0xB7, 0xFF, 0x03})  // LDA #4, STA $FF03: data register B
      .emit({0xB7, 0xFF, 0x01})              // STA $FF01: data register A
      .emit({0x86, strobe, 0xB7, 0xFF, 0x02})
      .label("scan").emit({0xB6, 0xFF, 0x00});  // LDA $FF00
  if (keep_presses_only) program.emit({0x81, 0xFF}).branch(0x27, "scan");  // CMPA #$FF, BEQ scan
  program.emit({0xB7, 0x02, 0x00})  // STA $0200
      .branch(0x20, "scan");
  program.place(bus.address_space.get());
}

TEST_F(KeyboardProgram, HardwareMatrixFollowsTheKeysHeld) {
  enter_hardware_mode();
  place_matrix_reader(0x7F);  // column 7: SHIFT in row 6
  start_script("{wait 5}{hold Alt+2 5}");
  run_fields(2);
  EXPECT_EQ(ram(kBuffer), 0xFF);
  run_fields(5);
  EXPECT_EQ(ram(kBuffer), 0xBF) << "Alt is SHIFT";
  run_fields(10);
  EXPECT_EQ(ram(kBuffer), 0xFF);
}

TEST_F(KeyboardProgram, BiosMatrixShowsAKeyToAProgramThatScans) {
  bus.architecture = Architecture::TandyCoCo;
  place_matrix_reader(0xFD, true);  // column 1: the 1 key is in row 4 on this machine
  ram(kBuffer) = 0xFF;
  start_script("{wait 5}1");
  run_fields(10);
  EXPECT_EQ(ram(kBuffer), 0xEF);
  EXPECT_EQ(keyboard.pending_key, '1') << "still on its way to the ROM";
}

TEST_F(KeyboardProgram, Keypad5PressesBothFireButtonsOnlyInHardwareMode) {
  place_matrix_reader(0xFF);
  keyboard.key_state[0x4C] = 1;
  run_fields(4);
  EXPECT_EQ(ram(kBuffer), 0xFF);
  enter_hardware_mode();
  run_fields(4);
  EXPECT_EQ(ram(kBuffer), 0xFC);
}

}  // namespace
