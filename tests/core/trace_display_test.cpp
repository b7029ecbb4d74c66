// The trace window: the register lines around each instruction and the
// instruction line with its bytes column, mnemonic, register suffix and operand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "trace_window_fixture.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kAt = 0x2000;  // where each traced instruction stands

void poke(uint16_t addr, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) bus.address_space[addr++] = byte;
}

class TraceDisplayTest : public TraceWindowTest {
 protected:
  void SetUp() override {
    TraceWindowTest::SetUp();
    // SetUp gives the indexed modes known targets. X and Y point at $1000, whose word is $1234
    // because the poke at $0FFF puts $11 at $0FFF, $12 at $1000 and $34 at $1001. U at $1002
    // reaches $1000 after ,--U.
    cpu.x = 0x1000;
    cpu.y = 0x1000;
    cpu.u = 0x1002;
    cpu.s = 0x7000;
    // A -1 offset from $1000 reads the word $1112 at $0FFF, as the B,X and D,X cases expect.
    poke(0x0FFF, {0x11, 0x12, 0x34});
    // [,X] follows the word $1234 to this address, where it reads $5678.
    poke(0x1234, {0x56, 0x78});
    // [$C000] finds the pointer $3000 here, and $3000 holds $ABCD.
    poke(0xC000, {0x30, 0x00});
    poke(0x3000, {0xAB, 0xCD});
  }

  // Runs one instruction at kAt as the main loop does while tracing.
  void trace(const std::vector<uint8_t>& bytes) {
    // Only the instruction's own bytes are written. Bytes after it keep what the fresh machine
    // holds, which is why 16,PCR shows [$0000].
    for (size_t i = 0; i < bytes.size(); ++i) bus.address_space[kAt + i] = bytes[i];
    cpu.pc = kAt;
    // trace_begin comes before the fetch, so the window's first lines hold the registers as they
    // stand before the instruction runs.
    trace_begin();
    cpu_fetch_opcode();
    cpu_execute();
  }
};

// prepare runs after restart and before the trace to set registers a case depends on. line is the
// expected instruction row, left unpadded.
struct InstructionCase {
  const char* what;
  std::vector<uint8_t> bytes;
  void (*prepare)();
  const char* line;
};

void nothing() {}

TEST_F(TraceDisplayTest, InstructionLinesMatchTheirLayout) {
  const std::vector<InstructionCase> cases = {
      {"LDA #$41", {0x86, 0x41}, nothing, "86 41    LDA #$41 (#65)"},
      {"LDX #$1234", {0x8E, 0x12, 0x34}, nothing, "8E 1234  LDX #$1234 (#4660)"},
      {"CLRA", {0x4F}, nothing, "4F       CLRA"},
      {"LDA ,X", {0xA6, 0x84}, nothing, "A6 84    LDA ,X $1000 [$1234]"},
      {"LDA [$C000]", {0xA6, 0x9F, 0xC0, 0x00}, nothing, "A6 9F    LDA( -16384, ) $3000 [$ABCD]"},
      {"BNE to itself", {0x26, 0xFE}, nothing, "26 FE    BNE $2000 [$26FE]"},
      {"TFR A,B", {0x1F, 0x89}, nothing, "1F 89    TFR A,B"},
      {"PSHS X,B,A", {0x34, 0x16}, nothing, "34 16    PSHS X,B,A,"},
      {"SWI", {0x3F}, nothing, "3F       PSHS PC,U,Y,X,DP,B,A,CCSWI"},
      {"CWAI #$EF", {0x3C, 0xEF}, nothing, "3C EF    CWAICC"},
      {"ORCC #$50", {0x1A, 0x50}, nothing, "1A 50    ORCC #$50 (#80)"},
      {"LDY #$1234", {0x10, 0x8E, 0x12, 0x34}, nothing, "8E 1234  LDY #$1234 (#4660)"},
      {"no word shown from the I/O page", {0xB6, 0xFF, 0x02}, nothing, "B6 FF02  LDA $FF02"},
      {"5-bit offset 0", {0xA6, 0x00}, nothing, "A6 00    LDA ,X $1000 [$1234]"},
      {"B,X with B = 0", {0xA6, 0x85}, [] { cpu.b = 0x00; }, "A6 85    LDA B,X $1000 [$1234]"},
      {"B,X with B = $FF", {0xA6, 0x85}, [] { cpu.b = 0xFF; }, "A6 85    LDA -1,X $0FFF [$1112]"},
      {"D,X with D = $FFFF", {0xA6, 0x8B}, [] { cpu.d = 0xFFFF; }, "A6 8B    LDA -1,X $0FFF [$1112]"},
      {",Y++", {0xA6, 0xA1}, nothing, "A6 A1    LDA ,Y++ $1000 [$1234]"},
      {",--U", {0xA6, 0xC3}, nothing, "A6 C3    LDA ,--U $1000 [$1234]"},
      {"16,PCR", {0xA6, 0x8C, 0x10}, nothing, "A6 8C    LDA 16,PCR $2013 [$0000]"},
      {"[,X]", {0xA6, 0x94}, nothing, "A6 94    LDA( ,X ) $1234 [$5678]"},
      {"TFR X,PC", {0x1F, 0x15}, nothing, "1F 15    TFR X,PCR"},
      {"PULS with no register", {0x35, 0x00}, nothing, "35 00    PULS "},
      {"RTI with E clear", {0x3B}, nothing, "3B       PULS CC,PULS PC"},
      {"long branch", {0x10, 0x26, 0x01, 0x00}, nothing, "26 0100  BNE $2104 [$0000]"},
      // An illegal opcode computes no address: nothing of an earlier instruction is shown.
      {"illegal opcode", {0x01}, nothing, "01       ILLEGAL OPCODE"},
  };
  for (const InstructionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh machine and screen, so no register or row carries over from the case
    // before it.
    restart();
    c.prepare();
    trace(c.bytes);
    std::string expected = c.line;
    // screen_row returns all 40 columns, so the expected text is padded with spaces to match.
    expected.resize(kColumns, ' ');
    // The instruction line is the fourth row of the window, after two register lines and a blank
    // row.
    EXPECT_EQ(screen_row(kTraceTop + 3), expected);
  }
}

// The whole window after one instruction: registers before, the instruction,
// registers after; nothing of the instruction before it is left.
TEST_F(TraceDisplayTest, WindowShowsRegistersBeforeAndAfterTheInstruction) {
  // The SWI line fills most rows first, so the check below proves the next instruction's trace
  // clears them.
  trace({0x3F});  // SWI fills most of the window
  // The SWI changed PC and S, so both are reset before the traced instruction.
  cpu.pc = kAt;
  cpu.s = 0x7000;
  cpu.dp = 0x7F;
  cpu.d = 0x00FF;
  // The flags are set from one byte so the register lines read CC:81.
  cc_unpack(0x81);
  trace({0x86, 0x41});
  EXPECT_EQ(trace_window(), window_of({
                                "PC:2000 S:7000 X:1000 Y:1000 U:1002",
                                "D:00,FF DP:7F; CC:81 (n0 z0 v0 c1)",
                                "",
                                "86 41    LDA #$41 (#65)",
                                "",
                                "PC:2002 S:7000 X:1000 Y:1000 U:1002",
                                "D:41,FF DP:7F; CC:81 (n0 z0 v0 c1)",
                            }));
  for (int row = kTraceTop; row < kTraceTop + kTraceRows; ++row) {
    // Rows are counted from 1 but cells are indexed from 0, hence row - 1.
    for (int column = 0; column < kColumns; ++column) EXPECT_EQ(pc_screen.cells[row - 1][column].attribute, 7);
  }
}

TEST_F(TraceDisplayTest, NothingIsPrintedWithTracingOff) {
  trace_on = false;
  // With tracing off the instructions still run, though nothing is printed. PC ends past the
  // second two-byte instruction, at kAt + 2.
  trace({0xA6, 0x94});
  trace({0x34, 0x16});
  EXPECT_EQ(trace_window(), window_of({}));
  EXPECT_EQ(cpu.pc, kAt + 2);
}

}  // namespace
