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

// Scans the matrix as a ROM's keyboard routine does, without the ROM: waits for
// all keys up, then for a key, strobes one column at a time on $FF02, reads its
// rows on $FF00 and SHIFT in column 7, row 6, and decodes the key with its own
// legend table (the Tandy's has the same keys on other rows); each character
// goes to kBuffer on.
void place_matrix_scanner(bool tandy_rows) {
  constexpr uint16_t kReleased = 0x0300, kShiftRead = 0x0301, kStrobe = 0x0302;
  const auto hi = [](uint16_t a) { return static_cast<uint8_t>(a >> 8); };
  const auto lo = [](uint16_t a) { return static_cast<uint8_t>(a); };
  MiniAssembler program(kProgram);
  program.emit({0x7F, 0xFF, 0x03})                  // CLR $FF03: direction register B
      .emit({0x86, 0xFF, 0xB7, 0xFF, 0x02})          // LDA #$FF, STA $FF02: all outputs
      .emit({0x86, 0x04, 0xB7, 0xFF, 0x03})          // LDA #4, STA $FF03: data register B
      .emit({0xB7, 0xFF, 0x01})                      // STA $FF01: data register A
      .emit({0xCE}).word(kBuffer)                    // LDU #buffer
      .label("idle").emit({0x7F, 0xFF, 0x02})        // CLR $FF02: every column
      .emit({0xB6, 0xFF, 0x00, 0x8A, 0xC0, 0x81, 0xFF})  // LDA $FF00, ORA #$C0, CMPA #$FF
      .branch(0x26, "down")                          // BNE down
      .emit({0x86, 0x01, 0xB7, hi(kReleased), lo(kReleased)})  // LDA #1, STA released
      .branch(0x20, "idle")
      .label("down").emit({0x7D, hi(kReleased), lo(kReleased)})  // TST released
      .branch(0x27, "idle")                          // BEQ idle: still the last key
      .emit({0x7F, hi(kReleased), lo(kReleased)})    // CLR released
      .emit({0x86, 0x7F, 0xB7, 0xFF, 0x02})          // LDA #$7F, STA $FF02: column 7
      .emit({0xB6, 0xFF, 0x00, 0x84, 0x40})          // LDA $FF00, ANDA #$40: SHIFT, 0 when down
      .emit({0xB7, hi(kShiftRead), lo(kShiftRead)})  // STA shift
      .emit({0x5F, 0x86, 0xFE, 0xB7, hi(kStrobe), lo(kStrobe)})  // CLRB, LDA #$FE, STA strobe
      .label("column").emit({0xB6, hi(kStrobe), lo(kStrobe), 0xB7, 0xFF, 0x02})  // LDA strobe, STA $FF02
      .emit({0xB6, 0xFF, 0x00, 0x8A, 0xC0, 0x81, 0xFF})  // LDA $FF00, ORA #$C0, CMPA #$FF
      .branch(0x26, "found")                         // BNE found
      .emit({0x5C, 0x1A, 0x01, 0x79, hi(kStrobe), lo(kStrobe)})  // INCB, ORCC #1, ROL strobe
      .emit({0xC1, 0x08}).branch(0x26, "column")     // CMPB #8, BNE column
      .branch(0x20, "idle")
      .label("found").absolute({0x8E}, "legends")    // LDX #legends
      .emit({0x3A})                                  // ABX: the column
      .label("row").emit({0x44}).branch(0x24, "got") // LSRA, BCC got
      .emit({0x30, 0x08}).branch(0x20, "row")        // LEAX 8,X: the next row
      .label("got").emit({0x7D, hi(kShiftRead), lo(kShiftRead)})  // TST shift
      .branch(0x26, "store")                         // BNE store: no SHIFT
      .emit({0x30, 0x88, 48})                        // LEAX 48,X: the shifted legends
      .label("store").emit({0xA6, 0x84, 0xA7, 0xC0}) // LDA ,X, STA ,U+
      .branch(0x20, "idle")
      .label("legends");
  const char* const legends[] = {
      "01234567", "89:;,-./", "@ABCDEFG", "HIJKLMNO", "PQRSTUVW", "XYZ^    ",  // alone
      " !\"#$%&'", "()*+<=>?", "@abcdefg", "hijklmno", "pqrstuvw", "xyz_[ ] ",  // with SHIFT
  };
  constexpr int kDragonRowOnTandyRow[6] = {2, 3, 4, 5, 0, 1};
  for (int shifted = 0; shifted < 2; ++shifted)
    for (int row = 0; row < 6; ++row) {
      const char* legend = legends[shifted * 6 + (tandy_rows ? kDragonRowOnTandyRow[row] : row)];
      for (int column = 0; column < 8; ++column) program.emit({static_cast<uint8_t>(legend[column])});
    }
  program.place(bus.address_space.get());
}

TEST_F(KeyboardProgram, ProgramScanningTheMatrixItselfReceivesTheCharactersTyped) {
  for (const Architecture machine_kind : {Architecture::Dragon32, Architecture::TandyCoCo}) {
    SCOPED_TRACE(machine_kind == Architecture::TandyCoCo ? "Tandy" : "Dragon");
    renew();
    bus.architecture = machine_kind;
    place_matrix_scanner(machine_kind == Architecture::TandyCoCo);
    // Unshifted PC letters are the emulated machine's capitals.
    start_script("print peek(&hfffe)+\"x\"");
    run_fields(300);
    EXPECT_EQ(typed(), "PRINT PEEK(&HFFFE)+\"X\"");
  }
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
