// The debug monitor driven by keys typed on the headless PC keyboard: dump,
// fill, deposit, registers, breakpoint, the keys that let the program run on,
// and the entries it refuses.
#include "core/debug_monitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "trace_window_fixture.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kAt = 0x2000;

// Registers and flags as one comparable value.
std::array<uint16_t, 8> registers() {
  return {cpu.pc, cpu.s, cpu.u, cpu.y, cpu.x, cpu.dp, cpu.d, cc_pack()};
}

class DebugMonitorTest : public TraceWindowTest {
 protected:
  void SetUp() override {
    TraceWindowTest::SetUp();
    alarm(60);  // a script that runs out of keys would leave the monitor waiting for ever
    loop.monitor_requested = true;
    cpu.pc = kAt;
    cpu.s = 0x7000;
    cpu.u = 0x6000;
    cpu.x = 0x1234;
    cpu.y = 0x5678;
    cpu.dp = 0x7F;
    cpu.d = 0x1234;
    cc_unpack(0x81);
  }
  void TearDown() override {
    alarm(0);
    options.keyboard_mode = kOsBreakpointKeyboard;
    TraceWindowTest::TearDown();
  }

  static void run_monitor(const char* script) {
    start_key_script(script);
    monitor_commands();
  }
};

TEST_F(DebugMonitorTest, DumpShowsSixtyFourBytesAndWrapsAtTheTopOfMemory) {
  for (int i = 0; i < 8; ++i) bus.address_space[0xBFF8 + i] = static_cast<uint8_t>(0xA0 + i);  // the vectors
  for (int i = 0; i < 0x38; ++i) bus.address_space[i] = static_cast<uint8_t>(i);
  run_monitor("{Ctrl+D}fff8{Enter}{Ctrl+B}");
  EXPECT_EQ(trace_window(), window_of({
                                "FFF8: A0 A1 A2 A3 A4 A5 A6 A7",
                                "0000: 00 01 02 03 04 05 06 07",
                                "0008: 08 09 0A 0B 0C 0D 0E 0F",
                                "0010: 10 11 12 13 14 15 16 17",
                                "0018: 18 19 1A 1B 1C 1D 1E 1F",
                                "0020: 20 21 22 23 24 25 26 27",
                                "0028: 28 29 2A 2B 2C 2D 2E 2F",
                                "0030: 30 31 32 33 34 35 36 37",
                            }));
  EXPECT_FALSE(loop.monitor_requested);
}

TEST_F(DebugMonitorTest, FillWritesEveryAddressFromStartToEnd) {
  run_monitor("{Ctrl+F}400{Enter}5FF{Enter}60{Enter}{Ctrl+B}");
  EXPECT_EQ(trace_window(), window_of({
                                "Fill start (0-FFEF): 400",
                                "Fill end (0401-FFEF): 5FF",
                                "",
                                "Fill value (0-FF): 60",
                                "",
                                "<Press Key>",
                            }));
  const uint8_t* memory = bus.address_space.get();
  EXPECT_TRUE(std::all_of(memory + 0x400, memory + 0x600, [](uint8_t byte) { return byte == 0x60; }));
  EXPECT_EQ(memory[0x3FF], 0);
  EXPECT_EQ(memory[0x600], 0);
}

TEST_F(DebugMonitorTest, DepositShowsTheCurrentValueAndWritesTheNewOne) {
  bus.address_space[0x1234] = 0x5A;
  run_monitor("{Ctrl+P}1234{Enter}ab{Enter} ");
  EXPECT_EQ(trace_window(), window_of({
                                "Deposit Address (0-FFEF): 1234",
                                "",
                                "Current value: 5A",
                                "New value (0-FF): ab",
                                "",
                                "<Press Key>",
                            }));
  EXPECT_EQ(bus.address_space[0x1234], 0xAB);
  EXPECT_TRUE(loop.monitor_requested);  // the space after the prompt steps one instruction
}

struct RegisterCase {
  const char* script;
  const char* current;
  const char* entered;
  uint16_t (*read)();
  uint16_t expected;
};

TEST_F(DebugMonitorTest, RegistersShowAndTakeEachRegister) {
  const std::vector<RegisterCase> cases = {
      {"{Ctrl+R}a7f{Enter}{Ctrl+B}", "Current A value: 12", "New value (0-FF): 7f", []() -> uint16_t { return cpu.a; }, 0x7F},
      {"{Ctrl+R}BFE{Enter}{Ctrl+B}", "Current B value: 34", "New value (0-FF): FE", []() -> uint16_t { return cpu.b; }, 0xFE},
      {"{Ctrl+R}cd5{Enter}{Ctrl+B}", "Current CC value: 81", "New value (0-FF): d5", []() -> uint16_t { return cc_pack(); }, 0xD5},
      {"{Ctrl+R}dbeef{Enter}{Ctrl+B}", "Current D value: 1234", "New value (0-FFFF): beef", []() -> uint16_t { return cpu.d; }, 0xBEEF},
      {"{Ctrl+R}g20{Enter}{Ctrl+B}", "Current DP value: 7F", "New value (0-FF): 20", []() -> uint16_t { return cpu.dp; }, 0x20},
      {"{Ctrl+R}p0{Enter}{Ctrl+B}", "Current PCR value: 2000", "New value (0-FFFF): 0", []() -> uint16_t { return cpu.pc; }, 0x0000},
      {"{Ctrl+R}s7f00{Enter}{Ctrl+B}", "Current S value: 7000", "New value (0-FFFF): 7f00", []() -> uint16_t { return cpu.s; }, 0x7F00},
      {"{Ctrl+R}u1{Enter}{Ctrl+B}", "Current U value: 6000", "New value (0-FFFF): 1", []() -> uint16_t { return cpu.u; }, 0x0001},
      {"{Ctrl+R}xffff{Enter}{Ctrl+B}", "Current X value: 1234", "New value (0-FFFF): ffff", []() -> uint16_t { return cpu.x; }, 0xFFFF},
      {"{Ctrl+R}Y0{Enter}{Ctrl+B}", "Current Y value: 5678", "New value (0-FFFF): 0", []() -> uint16_t { return cpu.y; }, 0x0000},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.script);
    restart();
    run_monitor(c.script);
    EXPECT_EQ(trace_window(), window_of({"Press A,B,D,X,Y,U,S,P,C or G:", "", c.current, c.entered, "", "<Press Key>"}));
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST_F(DebugMonitorTest, BreakpointTakesAnyAddress) {
  struct BreakpointCase {
    const char* key;
    const char* entry;
    uint16_t address;
  };
  const std::vector<BreakpointCase> cases = {
      {"{Ctrl+S}", "8000", 0x8000}, {"{Ctrl+S}", "ffff", 0xFFFF},     {"{Ctrl+S}", "abc", 0x0ABC},
      {"{Ctrl+S}", "0000000C", 0x000C}, {"{Ctrl+S}", "FFF0", 0xFFF0}, {"{PgUp}", "1234", 0x1234},
  };
  for (const auto& [key, entry, address] : cases) {
    SCOPED_TRACE(testing::Message() << key << entry);
    restart();
    run_monitor((std::string(key) + entry + "{Enter}{Ctrl+B}").c_str());
    EXPECT_EQ(trace_window(), window_of({"Breakpoint Address: " + std::string(entry), "", "<Press Key>"}));
    EXPECT_EQ(loop.breakpoint_addr, address);
  }
}

// Every refused entry ends its command at "<Press Key>" with nothing changed;
// the space typed then steps one instruction.
TEST_F(DebugMonitorTest, RefusedEntriesChangeNothing) {
  const char* const cases[] = {
      "{Ctrl+F}FFF0{Enter} ",                      // start in the vector area
      "{Ctrl+F}10400{Enter} ",                     // start beyond 16 bits
      "{Ctrl+F}FFEF{Enter}FFEF{Enter} ",           // no end can follow $FFEF
      "{Ctrl+F}400{Enter}400{Enter} ",             // end not above start
      "{Ctrl+F}500{Enter}400{Enter} ",
      "{Ctrl+F}400{Enter}FFF0{Enter} ",
      "{Ctrl+F}400{Enter}5FF{Enter}100{Enter} ",   // value above a byte
      "{Ctrl+F}400{Enter}5FF{Enter}6O{Enter} ",    // not a hexadecimal number
      "{Ctrl+F}{Enter} ",                          // nothing entered
      "{Ctrl+P}FFF0{Enter} ",
      "{Ctrl+P}400{Enter}100{Enter} ",
      "{Ctrl+P}400{Enter}$60{Enter} ",
      "{Ctrl+P}4 0{Enter} ",
      "{Ctrl+R}p10000{Enter} ",
      "{Ctrl+R}a100{Enter} ",
      "{Ctrl+R}x-1{Enter} ",
      "{Ctrl+R}e ",                                // a letter not offered
      "{Ctrl+S}10000{Enter} ",
      "{Ctrl+S}12G4{Enter} ",
      "{Ctrl+S}{Enter} ",
      "{Ctrl+S}000000001{Enter} ",                 // longer than any entry
      "{Ctrl+D}x{Enter} ",
  };
  for (const char* script : cases) {
    SCOPED_TRACE(script);
    restart();
    loop.breakpoint_addr = 0x3000;
    const auto before = registers();
    run_monitor(script);
    const std::vector<std::string> window = trace_window();
    const std::string press_key = window_of({"<Press Key>"})[0];
    EXPECT_NE(std::find(window.begin(), window.end(), press_key), window.end());
    const uint8_t* memory = bus.address_space.get();
    EXPECT_TRUE(std::all_of(memory + 0x0400, memory + 0x0600, [](uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(memory[0xFFEF], 0);
    EXPECT_EQ(registers(), before);
    EXPECT_EQ(loop.breakpoint_addr, 0x3000);
    EXPECT_TRUE(loop.monitor_requested);
  }
}

TEST_F(DebugMonitorTest, RegistersWithALetterNotOfferedPrintsOnlyLineBreaks) {
  run_monitor("{Ctrl+R}e{Ctrl+B}");
  EXPECT_EQ(trace_window(), window_of({"Press A,B,D,X,Y,U,S,P,C or G:", "", "<Press Key>"}));
}

struct KeyCase {
  const char* script;
  bool hardware_keyboard;
  bool monitor_requested;
  bool trace_on;
  uint16_t run_past_addr;
  uint16_t return_breakpoint;
  bool key_hook_active;
};

// Each stop clears the two run-to addresses and keeps the breakpoint.
TEST_F(DebugMonitorTest, KeysThatLetTheProgramRunOn) {
  const std::vector<KeyCase> cases = {
      {"{Ctrl+B}", false, false, true, 0xFFFF, 0xFFFF, false},
      {"{Ctrl+B}", true, false, true, 0xFFFF, 0xFFFF, true},
      {"{Ctrl+C}", false, false, true, 0x8012, 0xFFFF, false},
      {"{Ctrl+C}", true, false, true, 0x8012, 0xFFFF, false},  // the keyboard code puts the hook back later
      {"{Esc}", false, false, true, 0x8012, 0xFFFF, false},
      {"{End}", false, false, true, 0x8012, 0xFFFF, false},
      {"{Ctrl+X}", false, false, true, 0xFFFF, 0x1234, false},
      {"{Ctrl+O}", false, false, false, 0xFFFF, 0xFFFF, false},
      {"{Ctrl+O}", true, false, false, 0xFFFF, 0xFFFF, true},
      {" ", false, true, true, 0xFFFF, 0xFFFF, false},
      {"{Ctrl+A}", false, true, true, 0xFFFF, 0xFFFF, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.script << (c.hardware_keyboard ? " hardware keyboard" : ""));
    restart();
    options.keyboard_mode = c.hardware_keyboard ? kHardwareMappedKeyboard : kOsBreakpointKeyboard;
    decode_state.next_pc = 0x8012;
    decode_state.return_addr = 0x1234;
    loop.breakpoint_addr = 0x3000;
    loop.run_past_addr = 0x0100;
    loop.return_breakpoint = 0x0200;
    run_monitor(c.script);
    EXPECT_EQ(loop.monitor_requested, c.monitor_requested);
    EXPECT_EQ(trace_on, c.trace_on);
    EXPECT_EQ(loop.run_past_addr, c.run_past_addr);
    EXPECT_EQ(loop.return_breakpoint, c.return_breakpoint);
    EXPECT_EQ(loop.breakpoint_addr, 0x3000);
    EXPECT_EQ(key_hook_active, c.key_hook_active);
  }
}

TEST_F(DebugMonitorTest, TraceOffClearsTheWindowAndGivesOutputBackToTheEmulatedScreen) {
  console_print("PC:2000 S:7000");
  run_monitor("{Ctrl+O}");
  EXPECT_EQ(trace_window(), window_of({}));
  console_print("Z");
  EXPECT_EQ(pc_screen.cells[0][4].character, 'Z');  // column 5, row 1: the emulated screen's corner
}

TEST_F(DebugMonitorTest, StandsDownWhenTracingWasSwitchedOffUnderIt) {
  trace_on = false;  // as a reset or the trace key read by the loop leaves it
  loop.run_past_addr = 0x0100;
  run_monitor("");
  EXPECT_FALSE(loop.monitor_requested);
  EXPECT_EQ(loop.run_past_addr, 0xFFFF);
  EXPECT_EQ(trace_window(), window_of({}));
}

struct StopCase {
  const char* what;
  std::vector<uint8_t> program;  // at $1000
  uint16_t start;
  const char* script;
  uint16_t pc_after_stop;  // the stopping instruction has run when the monitor takes its key
};

// The whole round: the monitor sets a stop address, the main loop runs the
// program traced until the stop, runs the instruction there and hands the
// monitor its next key (Ctrl+O here, which ends the run). Each key comes after
// the loop's keyboard poll of the pass before it, so the monitor takes it.
TEST_F(DebugMonitorTest, StopAddressesStopTheMainLoop) {
  const std::vector<StopCase> cases = {
      {"breakpoint",
       {0x12, 0x12, 0x12, 0x20, 0xFB},  // NOP NOP NOP BRA $1000
       0x1000, "{wait 5}{Ctrl+S}1002{Enter}{Ctrl+B}{wait 500}{Ctrl+O}", 0x1003},
      {"run past the branch that closes a loop",
       {0xC6, 0x03, 0x5A, 0x26, 0xFD, 0x12, 0x12, 0x12},  // LDB #3; DECB; BNE $1002; NOP NOP NOP
       0x1003, "{wait 5}{Ctrl+C}{wait 500}{Ctrl+O}", 0x1007},
      {"run to return",
       {0xBD, 0x10, 0x10, 0x12, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x86, 0x01, 0x39},  // JSR $1010 ... LDA #1; RTS
       0x1000, "{wait 5}{Ctrl+X}{wait 500}{Ctrl+O}", 0x1004},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    for (size_t i = 0; i < c.program.size(); ++i) bus.address_space[0x1000 + i] = c.program[i];
    cpu.pc = c.start;
    cpu.b = 3;
    cpu.z = 0;
    start_key_script(c.script);
    for (int pass = 0; pass < 1000 && trace_on; ++pass) main_loop_pass();
    EXPECT_FALSE(trace_on);
    EXPECT_EQ(cpu.pc, c.pc_after_stop);
  }
}

}  // namespace
