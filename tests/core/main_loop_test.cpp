/*
 * Drives the main loop one pass or one field at a time over small programs, checking field points,
 * the field interrupt, the waiting instructions, the monitor's stop addresses, the ROM routines
 * the loop handles itself, cold reboot and the BIOS command keys. The fixture points the IRQ and
 * reset vectors at fixed addresses and sets the stack before each test, and keys reach the loop
 * through scripts that the headless frontend types. TearDown clears the scripted input and tracing
 * so that neither carries into the next test.
 */
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cpu_test_fixture.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "platform/pc_screen.h"
#include "support/mini_assembler.h"
#include "support/pc_input.h"
#include "support/test_support.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kIrqHandler = 0x3000;
constexpr uint16_t kResetEntry = 0x2000;
constexpr uint16_t kCounter = 0x0100;
constexpr uint16_t kStackTop = 0x7F00;

// Main-loop passes run whole programs; the headless frontend types the keys.
class MainLoopTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Each test starts from a default display state, so that a mode shown by an earlier test is
    // not compared against.
    display = DisplayState{};
    bus.address_space[0xBFF8] = kIrqHandler >> 8;  // the vectors read the ROM's last bytes
    bus.address_space[0xBFF9] = kIrqHandler & 0xFF;
    bus.address_space[0xBFFE] = kResetEntry >> 8;
    bus.address_space[0xBFFF] = kResetEntry & 0xFF;
    cpu.s = kStackTop;
  }
  void TearDown() override {
    reset_pc_input();
    trace_on = false;
    MachineTest::TearDown();
  }

  // Runs passes until count field points have passed.
  static void run_fields(int count) {
    // A field point shows as the count going down across a pass, as when 17798 plus five cycles
    // restarts at 0. It also shows as the count staying at 0 across a pass, as when a CWAI or SYNC
    // ends its field at once and the next field is entered before any cycles count.
    while (count > 0) {
      const uint32_t before = cycle_count;
      main_loop_pass();
      if (cycle_count < before || (cycle_count == 0 && before == 0)) --count;
    }
  }

  // Bit 0 of $FF03 enables the field interrupt, and bit 7 is the field-sync flag that the tests
  // below read back.
  void enable_field_interrupt() { bus.address_space[0xFF03] = 0x01; }

  void place_with_vector(const MiniAssembler& program) {
    program.place(bus.address_space.get());
    // The handler's address comes from the assembled label, so the IRQ vector follows the program
    // wherever the handler lands.
    const uint16_t handler = program.address_of("irq");
    bus.address_space[0xBFF8] = handler >> 8;
    bus.address_space[0xBFF9] = handler & 0xFF;
  }
};

TEST_F(MainLoopTest, ExcessCyclesAtTheFieldBoundaryAreDropped) {
  load(kProgram, {0xB6, 0x20, 0x00,  // LDA $2000 (5 cycles)
                  0x12});            // NOP (2 cycles)
  cpu.pc = kProgram;
  // The 5-cycle LDA carries the count past the field's end. The pass must restart the count at 0,
  // not at the overshoot, so that the NOP in the second pass leaves exactly 2.
  cycle_count = 17798;
  main_loop_pass();
  EXPECT_EQ(cycle_count, 0u);
  EXPECT_EQ(bus.address_space[0xFF03] & 0x80, 0x80) << "the field-sync flag is raised";
  main_loop_pass();
  EXPECT_EQ(cycle_count, 2u);
}

TEST_F(MainLoopTest, FieldInterruptIsTakenOnlyWhenEnabledAndUnmasked) {
  struct Case {
    const char* name;
    uint8_t control_b;
    uint8_t i_flag;
    bool taken;
  } cases[] = {
      {"enabled, unmasked", 0x01, 0, true},
      {"disabled", 0x00, 0, false},
      {"masked", 0x01, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(kProgram, {0x12});  // NOP
    cpu.pc = kProgram;
    cpu.s = kStackTop;
    cpu.i = c.i_flag;
    bus.address_space[0xFF03] = c.control_b;
    // One cycle short of the field point, so the NOP alone reaches it.
    cycle_count = 17799;
    main_loop_pass();
    EXPECT_EQ(bus.address_space[0xFF03] & 0x80, 0x80);
    EXPECT_EQ(cpu.pc, c.taken ? kIrqHandler : kProgram + 1);
    // A taken interrupt stacks all twelve bytes of state: CC, A, B, DP, X, Y, U and PC, which is 4
    // single bytes and 4 words.
    EXPECT_EQ(cpu.s, c.taken ? kStackTop - 12 : kStackTop);
  }
}

TEST_F(MainLoopTest, WaitingInstructionsEndTheFieldAtOnce) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> code;
  } cases[] = {
      {"CWAI #$EF", {0x3C, 0xEF}},
      {"SYNC", {0x13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(kProgram, c.code);
    cpu.pc = kProgram;
    cpu.s = kStackTop;
    cpu.i = 0;
    enable_field_interrupt();
    // With the count at 0, the field is ended by the waiting instruction rather than by cycles.
    // The interrupt is taken within the same pass and the count is still 0 afterwards.
    cycle_count = 0;
    main_loop_pass();
    EXPECT_EQ(cpu.pc, kIrqHandler);
    EXPECT_EQ(cycle_count, 0u);
  }
}

TEST_F(MainLoopTest, AMaskedFieldInterruptIsNotTakenLater) {
  load(kProgram, {0x12,         // NOP
                  0x1C, 0xEF,   // ANDCC #$EF
                  0x12});       // NOP
  cpu.pc = kProgram;
  cpu.i = 1;
  enable_field_interrupt();
  cycle_count = 17799;
  for (int k = 0; k < 3; ++k) main_loop_pass();
  EXPECT_EQ(cpu.pc, kProgram + 4);
  EXPECT_EQ(bus.address_space[0xFF03] & 0x80, 0x80) << "the flag stays set for the program to see";
}

// A program that enables the field interrupt and counts interrupts in RAM.
MiniAssembler interrupt_counter(uint16_t origin) {
  // The handler counts through X as one 16-bit word. BRA idle keeps the program looping between
  // interrupts, and the RTI returns there.
  MiniAssembler program(origin);
  program.emit({0x10, 0xCE}).word(kStackTop)  // LDS #$7F00
      .emit({0x86, 0x01})                      // LDA #1
      .emit({0xB7, 0xFF, 0x03})                // STA $FF03
      .emit({0x1C, 0xEF})                      // ANDCC #$EF
      .label("idle").branch(0x20, "idle")      // BRA idle
      .label("irq")
      .emit({0xBE}).word(kCounter)             // LDX counter
      .emit({0x30, 0x01})                      // LEAX 1,X
      .emit({0xBF}).word(kCounter)             // STX counter
      .emit({0x3B});                           // RTI
  return program;
}

TEST_F(MainLoopTest, AProgramCountsAThousandFieldInterrupts) {
  place_with_vector(interrupt_counter(kProgram));
  cpu.pc = kProgram;
  cpu.i = 1;
  run_fields(1000);
  // Each pass here runs one instruction. Four passes finish the last handler's LDX, LEAX, STX and
  // RTI after the thousandth field point has entered it.
  for (int pass = 0; pass < 4; ++pass) main_loop_pass();  // the last interrupt's handler
  EXPECT_EQ(peek_word(kCounter), 1000);
}

TEST_F(MainLoopTest, StopAddressesStopAfterRunningTheInstructionThere) {
  struct Case {
    const char* name;
    uint16_t LoopState::*field;
    uint16_t value;
    uint16_t pc;
    bool stops;
  } cases[] = {
      {"breakpoint", &LoopState::breakpoint_addr, 0x8000, 0x8000, true},
      {"return breakpoint", &LoopState::return_breakpoint, 0x8000, 0x8000, true},
      {"run past, at the address", &LoopState::run_past_addr, 0x8000, 0x8000, false},
      {"run past, above it", &LoopState::run_past_addr, 0x8000, 0x8001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The member pointer picks which stop address is set, and the loop state is cleared so that
    // only that one applies. A stop shows as tracing left on once the scripted Ctrl+B has
    // continued from the monitor.
    loop = LoopState{};
    trace_on = false;
    start_key_script("{wait 3}{Ctrl+B}");  // the monitor's continue key, once the monitor waits
    loop.*c.field = c.value;
    load(c.pc, {0x12});  // NOP
    cpu.pc = c.pc;
    main_loop_pass();
    EXPECT_EQ(trace_on, c.stops);
    EXPECT_EQ(cpu.pc, c.pc + 1) << "the instruction at the stop runs";
    EXPECT_FALSE(loop.monitor_requested);
  }
}

// The ROM routines the loop does itself: the joystick routine's entry at
// $BD52 on the Dragons and $A9DE on the Tandy, when the main ROM is mapped.
TEST_F(MainLoopTest, RomTrapsApplyOnlyWhereTheMainRomIsMapped) {
  struct Case {
    const char* name;
    Architecture architecture;
    uint8_t map_type;
    uint8_t pia1_b;
    uint16_t entry;
    bool trapped;
  } cases[] = {
      {"Dragon 32", Architecture::Dragon32, 0, 0x00, 0xBD52, true},
      {"Dragon 64, main ROM", Architecture::Dragon64, 0, 0x04, 0xBD52, true},
      {"Dragon 64, second ROM", Architecture::Dragon64, 0, 0x00, 0xBD52, false},
      {"Dragon 64, all RAM", Architecture::Dragon64, 1, 0x04, 0xBD52, false},
      {"Tandy", Architecture::TandyCoCo, 0, 0x00, 0xA9DE, true},
      {"Tandy, all RAM", Architecture::TandyCoCo, 1, 0x00, 0xA9DE, false},
      {"Tandy, Dragon address", Architecture::TandyCoCo, 0, 0x00, 0xBD52, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.architecture = c.architecture;
    bus.map_type = c.map_type;
    bus.address_space[0xFF22] = c.pia1_b;
    load(c.entry, {0x12});  // NOP where the routine starts
    cpu.s = kStackTop - 2;
    // The trapped routine returns to its caller as an RTS would, so a trap shows as the PC taking
    // this stacked word.
    poke_word(cpu.s, 0x1234);  // the caller's return address
    cpu.pc = c.entry;
    // NOPs also sit in upper RAM and the second ROM. Whichever memory the map shows at the entry,
    // an untrapped run executes a NOP and ends one byte on.
    bus.upper_ram[c.entry - 0x8000] = 0x12;
    bus.second_rom[c.entry - 0x8000] = 0x12;
    main_loop_pass();
    EXPECT_EQ(cpu.pc, c.trapped ? 0x1234 : c.entry + 1);
  }
}

// Every intercepted routine returns at once to its caller; the keyboard
// routine only while the hardware keyboard handler is out (/K runs the ROM's own).
TEST_F(MainLoopTest, EveryTrapRowReturnsAtOnceAndTheKeyboardRowOnlyWithoutTheHandler) {
  struct Case {
    Architecture architecture;
    uint16_t entry;
    bool hook;
    bool trapped;
  } cases[] = {
      {Architecture::Dragon32, 0xBBE5, false, true},  {Architecture::Dragon32, 0xBD52, false, true},
      {Architecture::Dragon32, 0xBDA5, false, true},  {Architecture::Dragon32, 0xBDAD, false, true},
      {Architecture::Dragon32, 0xBE12, false, true},  {Architecture::Dragon32, 0xBDE6, false, true},
      {Architecture::Dragon32, 0xBDE7, false, true},  {Architecture::TandyCoCo, 0xA1CB, false, true},
      {Architecture::TandyCoCo, 0xA9DE, false, true}, {Architecture::TandyCoCo, 0xA755, false, true},
      {Architecture::TandyCoCo, 0xA749, false, true}, {Architecture::TandyCoCo, 0xA82A, false, true},
      {Architecture::TandyCoCo, 0xA7F3, false, true}, {Architecture::TandyCoCo, 0xA77C, false, true},
      {Architecture::Dragon32, 0xBBE5, true, false},  {Architecture::TandyCoCo, 0xA1CB, true, false},
      {Architecture::Dragon32, 0xBD52, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.entry << (c.hook ? " with the handler" : ""));
    bus.architecture = c.architecture;
    // The first fourteen rows need the handler out. Only the keyboard rows $BBE5 and $A1CB differ
    // with it in, and the joystick row $BD52 stays trapped either way.
    key_hook_active = c.hook;
    load(c.entry, {0x12});  // NOP where the routine starts
    cpu.s = kStackTop - 2;
    poke_word(cpu.s, 0x1234);
    cpu.pc = c.entry;
    main_loop_pass();
    EXPECT_EQ(cpu.pc, c.trapped ? 0x1234 : c.entry + 1);
  }
  // The handler flag is global, so it is restored for the tests that follow.
  key_hook_active = false;
}

TEST_F(MainLoopTest, CassetteByteTrapSetsTheRomsResults) {
  load(0xBDAD, {0x12});
  cpu.s = kStackTop - 2;
  poke_word(cpu.s, 0x1234);
  cpu.pc = 0xBDAD;
  bus.address_space[0x0083] = 0x55;
  // C and V start set so that the trap's clearing of them is visible.
  cpu.c = 1;
  cpu.v = 1;
  main_loop_pass();
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(bus.address_space[0x0083], 0x00);
  // The CC low nibble holds N, Z, V and C as 8, 4, 2 and 1, so N and Z alone give $0C.
  EXPECT_EQ(cc_pack() & 0x0F, 0x0C) << "N and Z set, V and C clear";
}

TEST_F(MainLoopTest, ResetClearsTheIoPageAndKeepsMemory) {
  bus.architecture = Architecture::Dragon64;
  // Filling the I/O page with $AA shows which bytes the reboot clears and which it sets.
  for (int addr = 0xFF00; addr < 0xFF40; ++addr) bus.address_space[addr] = 0xAA;
  bus.address_space[0x0071] = 0x55;
  bus.map_type = 1;
  sam.sam_video_mode = 6;
  sam.display_base = 0x0600;
  cold_reboot();
  // The PC comes from the reset vector that SetUp wrote at $BFFE.
  EXPECT_EQ(cpu.pc, kResetEntry);
  EXPECT_EQ(bus.address_space[0xFF00], 0x00);
  EXPECT_EQ(bus.address_space[0xFF22], 0x04) << "the Dragon 64 starts in its main ROM";
  EXPECT_EQ(bus.address_space[0x0071], 0x00) << "a cold reboot clears the warm-start flag";
  EXPECT_EQ(bus.map_type, 0);
  EXPECT_EQ(sam.sam_video_mode, 0);
  EXPECT_EQ(sam.display_base, 0x0000);
}

TEST_F(MainLoopTest, BiosCommandKeysActWithinTwentyFiveFieldsOrAtOnceWhileTracing) {
  load(kProgram, {0x20, 0xFE});  // BRA *
  load(kResetEntry, {0x20, 0xFE});
  cpu.pc = kProgram;
  start_key_script("{F9}");
  // After 24 fields the key has not been polled yet. Two more fields, 26 in all, bring the poll
  // that performs the reset.
  run_fields(24);
  EXPECT_EQ(cpu.pc, kProgram) << "not yet polled";
  run_fields(2);
  EXPECT_EQ(cpu.pc, kResetEntry);

  cpu.pc = kProgram;
  start_key_script("{wait 2}{F9}");
  // While tracing, the key is acted on within a few passes rather than at a 25-field poll.
  toggle_trace();
  for (int pass = 0; pass < 30 && cpu.pc == kProgram; ++pass) main_loop_pass();
  EXPECT_EQ(cpu.pc, kResetEntry);
  EXPECT_FALSE(trace_on) << "a reset ends tracing";
}

// F9 acts in the pass that sees it: the stop test was made for the old pc,
// so a breakpoint at the reset entry does not stop the instruction there.
TEST_F(MainLoopTest, AResetRunsPastABreakpointAtTheResetEntry) {
  load(kProgram, {0x20, 0xFE});         // BRA *
  load(kResetEntry, {0x12, 0x20, 0xFE});  // NOP, BRA *
  cpu.pc = kProgram;
  loop.breakpoint_addr = kResetEntry;
  start_key_script("{F9}{wait 3}{Ctrl+B}");  // the monitor's continue key, should it stop
  // The bound on passes only stops a runaway test. BRA * keeps the PC at kProgram until the reset
  // arrives.
  for (int pass = 0; pass < 2000000 && cpu.pc == kProgram; ++pass) main_loop_pass();
  EXPECT_EQ(cpu.pc, kResetEntry + 1);
  EXPECT_FALSE(trace_on);
  EXPECT_FALSE(loop.monitor_requested);
}

// Entering the monitor from a graphics picture clears bits 7-4 of $FF22 and
// shows the text screen, which carries the trace window.
TEST_F(MainLoopTest, EnteringTheMonitorFromGraphicsShowsTheTextScreen) {
  sam.display_base = 0x0400;
  // The text screen is set up at $0400 first, so that the monitor has a text screen to return to.
  // The SAM and VDG are then switched to the graphics picture.
  text_screen_init();
  display_init(true);
  sam.sam_video_mode = 6;
  sam.display_base = 0x0600;
  bus.address_space[0xFF22] = 0xF8;
  display_set_vdg(0xF8);
  display_check();
  ASSERT_EQ(display.shown_mode, 14);
  // The SAM's mode is put back to text, so the screen that enter_monitor shows can only be the
  // text mode.
  sam.sam_video_mode = 0;
  enter_monitor();
  // $F8 becomes $08: bits 7-4 are cleared and bit 3 is kept.
  EXPECT_EQ(bus.address_space[0xFF22], 0x08);
  EXPECT_EQ(display.shown_mode, kTextMode);
  EXPECT_EQ(pc_screen.kind, ScreenKind::Text);
  EXPECT_TRUE(trace_on);
  EXPECT_TRUE(loop.monitor_requested);
  toggle_trace();
  EXPECT_FALSE(loop.monitor_requested) << "leaving the trace stands the monitor down";
}

TEST_F(MainLoopTest, F10EndsTheRunWithTheBreakLine) {
  place_with_vector(interrupt_counter(kProgram));
  cpu.pc = kProgram;
  start_key_script("{wait 100}{F10}");
  // main_loop does not return here. The run ends as a ProgramExit carrying the status, which the
  // test catches while stdout is captured.
  ExitTrap trap;
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    main_loop();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  // Keys are polled right after a field point, which has just entered the handler.
  EXPECT_EQ(output, "ORVELLE <DEBUG>: Break @ 100D\n");
}

}  // namespace
