/*
 * Tests the service interface that a program calls through memory reads. The program first stores
 * the signature word at $FFEE; after that, reading $FFEE makes a register-mode call (B picks the
 * function, results come back in the registers) and reading $FFEF makes a block-mode call (the
 * block sits at the address held in $FFEC). Either read also returns a status byte, which TST
 * turns into the N and Z flags. The fixture assembles each program, steps the main loop until the
 * program reaches its closing branch, and reads back the registers or the block. It resets every
 * piece of service, mouse and screen state before each run.
 */
#include "ui/service_interface.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cpu_test_fixture.h"
#include "hardware/io_page.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "support/mini_assembler.h"
#include "support/pc_input.h"
#include "support/test_support.h"

namespace {

// Block-mode calls find their block through the word at $FFEC. SetUp points that word here, and
// ABlockAnywhereInMemory moves it elsewhere.
constexpr uint16_t kBlock = 0xFFE0;  // the default parameter block

// One call's five values. In block mode they sit at the block's offsets 0 (A), 1 (B), 2 (X), 4 (Y)
// and 6 (U), with each word stored high byte first.
struct Registers {
  uint8_t a, b;
  uint16_t x, y, u;
};

// Programs that sign the interface and make one call, run by the main loop.
class ServiceInterfaceTest : public MachineTest {
 protected:
  // Resets every piece of state a call can touch, so a case sees neither the service results nor
  // the mouse or screen of an earlier one. The per-case loop in EveryFunctionInBothModes depends
  // on this reset.
  void SetUp() override {
    MachineTest::SetUp();
    io_install_service(service_call);  // as start-up plugs it in
    service = ServiceState{};
    mouse_install(false);
    pc_screen = PcScreen{};
    text_screen_init();
    poke_word(0xFFEC, kBlock);  // as start-up leaves it
  }
  // Undoes SetUp in reverse order, so whatever runs next finds no service hook and no mouse
  // installed.
  void TearDown() override {
    reset_pc_input();
    mouse_install(false);
    io_install_service(nullptr);
    MachineTest::TearDown();
  }

  // STD writes both bytes at once: $50 to $FFEE and $43 to $FFEF. Only after this store do reads
  // of those addresses make calls, as the unsigned test shows.
  static MiniAssembler signed_program() {
    MiniAssembler program(kProgram);
    program.emit({0xCC, 0x50, 0x43})   // LDD #$5043
        .emit({0xFD, 0xFF, 0xEE});     // STD $FFEE: the signature "PC"
    return program;
  }

  // Runs the program up to its closing BRA *.
  void run(MiniAssembler& program) {
    // The label sits on the branch itself, so BRA end loops in place. The program counts as
    // finished once pc lands there.
    program.label("end").branch(0x20, "end");  // BRA end
    program.place(bus.address_space.get());
    cpu.pc = kProgram;
    cpu.s = 0x7F00;
    // Stops after at most 100 main-loop passes, so a call that never returns fails the assertion
    // below instead of hanging the test.
    for (int pass = 0; pass < 100 && cpu.pc != program.address_of("end"); ++pass) main_loop_pass();
    ASSERT_EQ(cpu.pc, program.address_of("end"));
  }

  // The call's registers in, TST $FFEE; the registers afterwards.
  Registers call_in_register_mode(const Registers& in) {
    MiniAssembler program = signed_program();
    program.emit({0x8E}).word(in.x)          // LDX #x
        .emit({0x10, 0x8E}).word(in.y)       // LDY #y
        .emit({0xCE}).word(in.u)             // LDU #u
        .emit({0x86, in.a, 0xC6, in.b})      // LDA #a, LDB #b
        .emit({0x7D, 0xFF, 0xEE});           // TST $FFEE
    run(program);
    return {cpu.a, cpu.b, cpu.x, cpu.y, cpu.u};
  }

  // The block filled in by the program, TST $FFEF; the block afterwards.
  Registers call_in_block_mode(const Registers& in) {
    // STD puts A at the block's first byte and B at its second. The X register carries all three
    // words in turn, so the registers are meaningless afterwards and the block is read back
    // instead.
    MiniAssembler program = signed_program();
    program.emit({0x86, in.a, 0xC6, in.b})   // LDA #a, LDB #b
        .emit({0xFD}).word(kBlock)           // STD block
        .emit({0x8E}).word(in.x).emit({0xBF}).word(kBlock + 2)   // LDX #x, STX block+2
        .emit({0x8E}).word(in.y).emit({0xBF}).word(kBlock + 4)
        .emit({0x8E}).word(in.u).emit({0xBF}).word(kBlock + 6)
        .emit({0x7D, 0xFF, 0xEF});           // TST $FFEF
    run(program);
    const uint8_t* block = &bus.address_space[kBlock];
    return {block[0], block[1], peek_word(kBlock + 2), peek_word(kBlock + 4), peek_word(kBlock + 6)};
  }

  // TST sets N and Z from the status that the read returned.
  static void expect_status(uint8_t status) {
    // For example, status $FF gives N set and Z clear, status 1 gives both clear, and status 0
    // gives Z set.
    EXPECT_EQ(cpu.z, status == 0) << "status " << int{status};
    EXPECT_EQ(cpu.n, status >> 7) << "status " << int{status};
  }
};

// All five values are compared, so a function is also seen to leave alone the values it does not
// return; in the identify case, for instance, U stays 3.
void expect_registers(const Registers& actual, const Registers& expected) {
  EXPECT_EQ(actual.a, expected.a);
  EXPECT_EQ(actual.b, expected.b);
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.u, expected.u);
}

void show_graphics() { display.shown_mode = 14; }
void install_mouse_at(int x, int y, uint8_t buttons) {
  mouse_install(true);
  mouse_move_to(x, y);
  mouse_set_buttons(buttons);
}

// setup runs after the fixture's reset and before the program, and check runs after the program. A
// null pointer skips either one.
struct FunctionCase {
  const char* name;
  Registers in;
  Registers out;
  uint8_t status;
  void (*setup)();
  void (*check)();
};

// Each case runs in register mode and block mode against the same expected values, so a function
// must answer the same way through both paths. Status 1 marks calls refused for want of a mouse
// and $FF marks an unknown function; in both, the values come back as passed.
const FunctionCase kFunctionCases[] = {
    {"0 identify", {0x11, 0, 1, 2, 3}, {8, 0, 0x5043, 0x0103, 3}, 0, nullptr, nullptr},
    {"1 close DOS files", {0x80, 1, 1, 2, 3}, {0x80, 1, 1, 2, 3}, 0, nullptr, nullptr},
    {"2 cursor type, report", {0x80, 2, 1, 2, 3}, {0, 2, 1, 2, 3}, 0, nullptr,
     [] { EXPECT_EQ(display.cursor_type, 0); }},
    {"2 cursor type, A above 1 is underline", {0x05, 2, 1, 2, 3}, {0, 2, 1, 2, 3}, 0, nullptr,
     [] {
       EXPECT_EQ(display.cursor_type, 2);
       EXPECT_EQ(pc_screen.cursor_shape, CursorShape::Underline);
     }},
    {"2 cursor type, block reports the old type", {0x01, 2, 1, 2, 3}, {2, 2, 1, 2, 3}, 0,
     [] { display.cursor_type = 2; },
     [] {
       // A of 1 asks for the block cursor, yet the expected A is 2: the type that was in force
       // before the call.
       EXPECT_EQ(display.cursor_type, 1);
       EXPECT_EQ(pc_screen.cursor_shape, CursorShape::Block);
     }},
    {"3 lower case on, with redraw", {0x03, 3, 1, 2, 3}, {0, 3, 1, 2, 3}, 0,
     [] {
       // With lower case on, the screen byte $01 must redraw as 'a'.
       bus.address_space[0x0400] = 0x01;
       sam.display_base = 0x0400;
       display_init(true);
     },
     [] {
       EXPECT_TRUE(display.lower_case_text);
       EXPECT_EQ(pc_screen.cells[0][4].character, 'a');
     }},
    {"3 lower case, report", {0x81, 3, 1, 2, 3}, {1, 3, 1, 2, 3}, 0, [] { display.lower_case_text = true; },
     [] { EXPECT_TRUE(display.lower_case_text); }},
    {"4 joystick type digital", {0x40, 4, 1, 2, 3}, {0, 4, 1, 2, 3}, 0, nullptr,
     [] { EXPECT_TRUE(joystick.joy_digital); }},
    {"4 joystick type, report", {0x80, 4, 1, 2, 3}, {1, 4, 1, 2, 3}, 0, [] { joystick.joy_digital = true; },
     [] { EXPECT_TRUE(joystick.joy_digital); }},
    {"5 text colours, set and redraw", {0x01, 5, 0x1F2E, 2, 3}, {0x01, 5, 0x0206, 2, 3}, 0,
     [] {
       bus.address_space[0x0400] = 0x41;  // "A", normal
       sam.display_base = 0x0400;
       display_init(true);
     },
     [] {
       // X of $1F2E sets the first pair from its high byte and the second pair from its low byte,
       // with each byte's high nibble as foreground and low nibble as background. The redrawn
       // cell's attribute carries background $F in its high nibble and foreground 1 in its low
       // nibble.
       EXPECT_EQ(display.text_foreground[0], 0x1);
       EXPECT_EQ(display.text_background[0], 0xF);
       EXPECT_EQ(display.text_foreground[1], 0x2);
       EXPECT_EQ(display.text_background[1], 0xE);
       EXPECT_EQ(pc_screen.cells[0][4].attribute, 0xF1);
     }},
    {"6 palette, four colours set 0", {0x81, 6, 1, 2, 3}, {0x81, 6, 0x3E3E, 0x0101, 0x0204}, 0, nullptr, nullptr},
    {"6 palette, two colours set 1, set and show", {0x06, 6, 0xC1C2, 0xC3C4, 0xC5C6}, {0x06, 6, 0x003F, 0x3F00, 0x003F},
     0,
     [] {
       show_graphics();
       display.shown_css = 1;
     },
     [] {
       // The expected entries are the passed bytes $C1 to $C6 with their top two bits clear, $C5
       // first. Because set 1 is shown and graphics are on, the screen palette takes them from
       // entry 1 onwards.
       const uint8_t expected[kPairColours] = {0x05, 0x01, 0x02, 0x03, 0x04, 0x06};
       for (int entry = 0; entry < kPairColours; ++entry) {
         EXPECT_EQ(display.palette_table[1][entry], expected[entry]) << entry;
         EXPECT_EQ(pc_screen.palette[entry + 1], expected[entry]) << entry;
       }
     }},
    {"7 background, set without showing", {0x00, 7, 0x4142, 2, 3}, {0x00, 7, 0x023F, 2, 3}, 0, show_graphics,
     [] {
       // Each colour is a byte of X with its top two bits clear: $41 gives 1 and $42 gives 2.
       EXPECT_EQ(display.background_colour[0], 0x01);
       EXPECT_EQ(display.background_colour[1], 0x02);
       EXPECT_EQ(pc_screen.palette[0], 0x00) << "bit 0 of A clear: not shown yet";
     }},
    {"8 mouse, none", {0x80, 8, 1, 2, 3}, {0x80, 8, 1, 2, 3}, 1, nullptr, nullptr},
    {"8 mouse over text", {0x80, 8, 1, 2, 3}, {0x05, 8, 2, 6, 3}, 0,
     [] { install_mouse_at(100, 50, kMouseLeft | kMouseMiddle); }, nullptr},
    {"8 mouse right of and below the text screen", {0, 8, 1, 2, 3}, {0x02, 8, 0xFF1F, 0xFF0F, 3}, 0,
     [] { install_mouse_at(600, 190, kMouseRight); }, nullptr},
    {"8 mouse left of the graphics picture", {0, 8, 1, 2, 3}, {0, 8, 0xFF00, 100, 3}, 0,
     [] {
       show_graphics();
       install_mouse_at(10, 100, 0);
     },
     nullptr},
    {"8 mouse at the graphics screen's corner", {0, 8, 1, 2, 3}, {0, 8, 0xFFFF, 191, 3}, 0,
     [] {
       show_graphics();
       install_mouse_at(639, 199, 0);
     },
     nullptr},
    {"10 pointer, no mouse", {0x01, 10, 1, 2, 3}, {0x01, 10, 1, 2, 3}, 1, nullptr,
     [] { EXPECT_FALSE(service.mouse_pointer_shown); }},
    {"10 pointer shown", {0x01, 10, 1, 2, 3}, {0x00, 10, 1, 2, 3}, 0, [] { install_mouse_at(0, 0, 0); },
     [] {
       EXPECT_TRUE(service.mouse_pointer_shown);
       EXPECT_TRUE(mouse_pointer_visible());
     }},
    {"10 pointer, report without a mouse", {0x80, 10, 1, 2, 3}, {0x00, 10, 1, 2, 3}, 0, nullptr, nullptr},
    {"11 no such function", {0x01, 11, 1, 2, 3}, {0x01, 11, 1, 2, 3}, 0xFF, nullptr, nullptr},
};

TEST_F(ServiceInterfaceTest, EveryFunctionInBothModes) {
  for (bool register_mode : {true, false}) {
    for (const FunctionCase& c : kFunctionCases) {
      SCOPED_TRACE(std::string(c.name) + (register_mode ? ", register mode" : ", block mode"));
      // The fixture's own SetUp runs only once per test, so each case resets by hand to start from
      // the same machine.
      TearDown();
      SetUp();
      if (c.setup) c.setup();
      const Registers out = register_mode ? call_in_register_mode(c.in) : call_in_block_mode(c.in);
      expect_registers(out, c.out);
      expect_status(c.status);
      if (c.check) c.check();
    }
  }
}

TEST_F(ServiceInterfaceTest, HidingThePointerHidesItOnlyWhenItWasShown) {
  install_mouse_at(0, 0, 0);
  call_in_register_mode({0x01, 10, 0, 0, 0});
  ASSERT_TRUE(mouse_pointer_visible());
  // The hide reports 1 in A because the pointer was shown before it.
  expect_registers(call_in_register_mode({0x00, 10, 0, 0, 0}), {0x01, 10, 0, 0, 0});
  EXPECT_FALSE(mouse_pointer_visible());
  // This is a hide while the pointer is already hidden. The single show that follows is expected
  // to make the pointer visible, which the test takes as proof that this hide never reached the
  // driver.
  call_in_register_mode({0x00, 10, 0, 0, 0});
  mouse_show_pointer();
  EXPECT_TRUE(mouse_pointer_visible()) << "a second hide did not reach the driver";
}

TEST_F(ServiceInterfaceTest, WithoutTheSignatureTheReadsAreTheRomsAndCallNothing) {
  // Unsigned reads of $FFEE and $FFEF return the bytes at $BFEE and $BFEF, which are planted here
  // so the loaded D can be recognised. X staying 0 shows that identify never ran.
  bus.address_space[0xBFEE] = 0x12;
  bus.address_space[0xBFEF] = 0x34;
  MiniAssembler program(kProgram);
  program.emit({0x86, 0x00, 0xC6, 0x00})  // LDA #0, LDB #0: identify, were it signed
      .emit({0x8E, 0x00, 0x00})           // LDX #0
      .emit({0xFC, 0xFF, 0xEE});          // LDD $FFEE
  run(program);
  EXPECT_EQ(cpu.d, 0x1234);
  EXPECT_EQ(cpu.x, 0x0000);
}

TEST_F(ServiceInterfaceTest, LdaPutsTheStatusInAInPlaceOfTheResult) {
  MiniAssembler program = signed_program();
  program.emit({0x86, 0x00, 0xC6, 0x00})  // LDA #0, LDB #0: identify
      .emit({0xB6, 0xFF, 0xEE});          // LDA $FFEE
  run(program);
  // The read's status, 0, takes A's place and replaces identify's result of 8.
  EXPECT_EQ(cpu.a, 0x00);
  EXPECT_EQ(cpu.x, 0x5043) << "the other results stay";
}

// LDD reads $FFEE, then $FFEF: a register-mode call, then a block-mode call.
// The register call sets the block cursor; the block call then reports it.
TEST_F(ServiceInterfaceTest, LddMakesARegisterCallAndThenABlockCall) {
  MiniAssembler program = signed_program();
  // The block is filled first so that the second read, of $FFEF, finds a cursor-type report
  // waiting. The register call made by the first read sets the type to 1 before that.
  program.emit({0xCC, 0x80, 0x02})    // LDD #$8002: report the cursor type
      .emit({0xFD}).word(kBlock)      // STD block
      .emit({0xCC, 0x01, 0x02})       // LDD #$0102: set the block cursor
      .emit({0xFC, 0xFF, 0xEE});      // LDD $FFEE
  run(program);
  EXPECT_EQ(cpu.d, 0x0000) << "both calls done";
  EXPECT_EQ(display.cursor_type, 1);
  EXPECT_EQ(bus.address_space[kBlock], 0x01) << "the block call came second and saw the block cursor";
}

TEST_F(ServiceInterfaceTest, ABlockAnywhereInMemory) {
  // Pointing $FFEC at $3000 moves the block there. Its zero A and B ask for identify, and U's word
  // $EEFF comes back as it was loaded.
  poke_word(0xFFEC, 0x3000);
  load(0x3000, {0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  MiniAssembler program = signed_program();
  program.emit({0x7D, 0xFF, 0xEF});  // TST $FFEF
  run(program);
  expect_status(0);
  EXPECT_EQ(bus.address_space[0x3000], 0x08);
  EXPECT_EQ(peek_word(0x3002), 0x5043);
  EXPECT_EQ(peek_word(0x3004), 0x0103);
  EXPECT_EQ(peek_word(0x3006), 0xEEFF);
  EXPECT_EQ(bus.address_space[kBlock], 0x00) << "the default block is not touched";
}

TEST_F(ServiceInterfaceTest, ReturnToDosEndsTheEmulator) {
  ExitTrap trap;
  testing::internal::CaptureStdout();
  int status = -1;
  // The call must end in a ProgramExit carrying status 0. If it returns normally instead, status
  // stays -1 and the check fails.
  try {
    call_in_register_mode({0x00, 9, 0, 0, 0});
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  // rfind at position 0 acts as a starts-with test on the captured output.
  EXPECT_EQ(output.rfind("ORVELLE <DEBUG>: Return To DOS Service @ ", 0), 0u) << output;
}

}  // namespace
