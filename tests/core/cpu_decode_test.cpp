// Instruction decoding: prefixes and what they turn rows into, the immediate
// slot, relative offsets, every indexed post-byte form with its cycles, and
// 16-bit wrap of the address computations.
#include <gtest/gtest.h>

#include <vector>

#include "cpu_test_fixture.h"
#include "core/machine.h"

namespace {

using DecodeTest = MachineTest;

struct PrefixCase {
  uint8_t prefix;
  uint8_t opcode;
  uint8_t operation;
  uint8_t selector;
};

// Each case starts from a cleared processor and runs the prefix, the row opcode and the operand
// bytes $20 $00. The decoder must report the bare row in opcode, set page2 only for $10 and page3
// only for $11, and choose the listed operation and register. Rows outside the page tables keep
// their page-1 meaning, except $11 $8E, which still selects Y.
TEST_F(DecodeTest, PrefixesTurnRowsIntoTheirPage2AndPage3Instructions) {
  const std::vector<PrefixCase> cases = {
      // CMPD, CMPU
      {0x10, 0x83, OP_CMP16, SEL_D}, {0x10, 0x93, OP_CMP16, SEL_D}, {0x10, 0xA3, OP_CMP16, SEL_D},
      {0x10, 0xB3, OP_CMP16, SEL_D}, {0x11, 0x83, OP_CMP16, SEL_U}, {0x11, 0x93, OP_CMP16, SEL_U},
      {0x11, 0xA3, OP_CMP16, SEL_U}, {0x11, 0xB3, OP_CMP16, SEL_U},
      // CMPY, CMPS
      {0x10, 0x8C, OP_CMP16, SEL_Y}, {0x10, 0x9C, OP_CMP16, SEL_Y}, {0x10, 0xAC, OP_CMP16, SEL_Y},
      {0x10, 0xBC, OP_CMP16, SEL_Y}, {0x11, 0x8C, OP_CMP16, SEL_S}, {0x11, 0x9C, OP_CMP16, SEL_S},
      {0x11, 0xAC, OP_CMP16, SEL_S}, {0x11, 0xBC, OP_CMP16, SEL_S},
      // LDY, STY, LDS, STS
      {0x10, 0x8E, OP_LD16, SEL_Y}, {0x10, 0x9E, OP_LD16, SEL_Y}, {0x10, 0xAE, OP_LD16, SEL_Y},
      {0x10, 0xBE, OP_LD16, SEL_Y}, {0x10, 0x9F, OP_ST16, SEL_Y}, {0x10, 0xAF, OP_ST16, SEL_Y},
      {0x10, 0xBF, OP_ST16, SEL_Y}, {0x10, 0xCE, OP_LD16, SEL_S}, {0x10, 0xDE, OP_LD16, SEL_S},
      {0x10, 0xEE, OP_LD16, SEL_S}, {0x10, 0xFE, OP_LD16, SEL_S}, {0x10, 0xDF, OP_ST16, SEL_S},
      {0x10, 0xEF, OP_ST16, SEL_S}, {0x10, 0xFF, OP_ST16, SEL_S},
      // Rows the prefixes leave as they are, or change only by the rules.
      {0x11, 0x8E, OP_LD16, SEL_Y}, {0x11, 0xCE, OP_LD16, SEL_U}, {0x10, 0xCC, OP_LD16, SEL_D},
      {0x10, 0xC3, OP_ADD16, SEL_D}, {0x10, 0x30, OP_LEA, SEL_X}, {0x11, 0x33, OP_LEA, SEL_U},
      {0x10, 0x4F, OP_CLR, SEL_A},   {0x10, 0x3F, OP_SWI, SEL_S}, {0x11, 0x3F, OP_SWI, SEL_S},  // SWI selects S to stack on
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "prefix " << int(c.prefix) << " opcode " << int(c.opcode));
    cpu = CpuState{};
    // A stack pointer well above zero gives the SWI rows room to push their registers.
    cpu.s = 0x7000;
    cpu.u = 0x6000;
    // The same operand bytes follow every row. As an indexed post-byte, $20 is the 5-bit form 0,Y,
    // and as a direct or extended operand it names an address.
    run({c.prefix, c.opcode, 0x20, 0x00});
    EXPECT_EQ(decode_state.opcode, c.opcode);
    EXPECT_EQ(decode_state.page2, c.prefix == 0x10);
    EXPECT_EQ(decode_state.page3, c.prefix == 0x11);
    EXPECT_EQ(decode_state.operation, c.operation);
    EXPECT_EQ(decode_state.selector, c.selector);
  }
}

// The 3 cycles are the LDX immediate base from the table. PC moves past four bytes: the prefix,
// the opcode and the two-byte operand.
TEST_F(DecodeTest, LdyImmediateLoadsYAndIsFourBytesLong) {
  EXPECT_EQ(run({0x10, 0x8E, 0x12, 0x34}), 3u);  // a prefix adds no cycle
  EXPECT_EQ(cpu.y, 0x1234);
  EXPECT_EQ(cpu.x, 0);
  EXPECT_EQ(cpu.pc, kProgram + 4);
}

// CMPU #$0010 against U = $0010 is equal, so Z is set. CMPS #$0021 against S = $0020 computes
// $0020 - $0021, which borrows, so Z is clear and C is set.
TEST_F(DecodeTest, CmpuAndCmpsCompareTheStackPointers) {
  cpu.u = 0x0010;
  run({0x11, 0x83, 0x00, 0x10});
  EXPECT_EQ(cpu.z, 1);
  cpu.s = 0x0020;
  run({0x11, 0x8C, 0x00, 0x21});
  EXPECT_EQ(cpu.z, 0);
  EXPECT_EQ(cpu.c, 1);
}

// An immediate operand is copied to $FFBE and the effective address points there. An 8-bit load
// writes one byte. A 16-bit load writes both bytes high first, so LDD #$1234 leaves $12 at $FFBE
// and $34 at $FFBF. The 2 and 3 cycles are the table's LDA and LDD immediate bases.
TEST_F(DecodeTest, ImmediateOperandsGoThroughTheSlotAtFFBE) {
  bus.address_space[0xFFBF] = 0x99;
  EXPECT_EQ(run({0x86, 0x41}), 2u);
  EXPECT_EQ(cpu.a, 0x41);
  EXPECT_EQ(decode_state.ea, 0xFFBE);
  EXPECT_EQ(bus.address_space[0xFFBE], 0x41);
  EXPECT_EQ(bus.address_space[0xFFBF], 0x99);  // an 8-bit operand leaves the second byte alone

  EXPECT_EQ(run({0xCC, 0x12, 0x34}), 3u);
  EXPECT_EQ(cpu.d, 0x1234);
  EXPECT_EQ(bus.address_space[0xFFBE], 0x12);
  EXPECT_EQ(bus.address_space[0xFFBF], 0x34);
  EXPECT_EQ(cpu.pc, kProgram + 3);
}

TEST_F(DecodeTest, DirectAndExtendedAddresses) {
  // In direct mode, DP supplies the high byte, so DP $12 with operand $34 gives $1234.
  cpu.dp = 0x12;
  load(0x1234, {0x5A});
  run({0x96, 0x34});
  EXPECT_EQ(decode_state.ea, 0x1234);
  EXPECT_EQ(cpu.a, 0x5A);
  load(0x2345, {0x6B});
  run({0xB6, 0x23, 0x45});
  EXPECT_EQ(decode_state.ea, 0x2345);
  EXPECT_EQ(cpu.a, 0x6B);
  // An inherent instruction keeps the previous effective address.
  run({0x12});
  EXPECT_EQ(decode_state.ea, 0x2345);
}

// Each case places an instruction at a given address and gives the target and cycles it must
// produce.
struct RelativeCase {
  uint16_t at;
  std::vector<uint8_t> bytes;
  uint16_t ea;
  uint32_t cycles;
};

// Offsets count from the address after the whole instruction. For BRA $80 at $2000, that is $2002
// - 128 = $1F82. For LBRA $F000 at $1000, it is $1003 + $F000 = $10003, kept as $0003. At $0010,
// $0013 + $FF00 gives $FF13. In the last case, PC ends at $1105 = $1005 + $0100, so the $EE byte
// is consumed but not used.
TEST_F(DecodeTest, RelativeOffsets) {
  const std::vector<RelativeCase> cases = {
      {0x2000, {0x26, 0xFE}, 0x2000, 3},              // BNE to itself
      {0x2000, {0x20, 0x80}, 0x1F82, 3},              // 8-bit offset $80 is 128 back
      {0x2000, {0x20, 0x7F}, 0x2081, 3},
      {0x2000, {0x10, 0x26, 0x01, 0x00}, 0x2104, 3},  // LBNE: 3 cycles, like its short row
      {0x1000, {0x16, 0x80, 0x00}, 0x9003, 5},        // LBRA: 16-bit offset $8000 is 32768 back
      {0x1000, {0x17, 0x00, 0x10}, 0x1013, 9},        // LBSR
      {0x1000, {0x16, 0xF0, 0x00}, 0x0003, 5},        // wraps past $FFFF
      {0x0010, {0x16, 0xFF, 0x00}, 0xFF13, 5},        // wraps below $0000
      // A page-2 prefix before a row that is already long adds a third offset byte, which is dropped.
      {0x1000, {0x10, 0x16, 0x01, 0x00, 0xEE}, 0x1105, 5},
  };
  for (const RelativeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "at " << c.at << " opcode " << int(c.bytes[0]));
    cpu = CpuState{};
    // S is set so LBSR has room below it to push its return address.
    cpu.s = 0x7000;
    // The address is cast to 16 bits, so a program placed near the top would wrap to $0000.
    for (size_t i = 0; i < c.bytes.size(); ++i) bus.address_space[uint16_t(c.at + i)] = c.bytes[i];
    cpu.pc = c.at;
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(decode_state.ea, c.ea);
    EXPECT_EQ(cpu.pc, c.ea);  // every case branches (Z is clear)
  }
}

// extra_cycles is added to LDA indexed's base of 4, and x_after checks auto-increment and
// decrement.
struct IndexedCase {
  const char* form;
  std::vector<uint8_t> post;  // post-byte and offset bytes
  uint16_t ea;
  uint32_t extra_cycles;
  uint16_t x_after;
};

// LDA with each indexed form, from X = $1000 (Y = $2000, U = $3000, S = $4000,
// A = $80, B = $FF, D = $80FF); the instruction starts at $3000.
TEST_F(DecodeTest, EveryIndexedFormWithItsCycles) {
  // Here is how a few cases are worked out. For A,X, A = $80 is signed -128, so $1000 - $80 =
  // $0F80. For B,X, $FF is -1, giving $0FFF. For D,X, $1000 + $80FF = $90FF. For n8,PCR, PC after
  // the offset is $3003, and $F0 is -16, giving $2FF3. For [n16,PCR], $3004 + $0010 = $3014, where
  // $3131 is stored. Post-bytes $87, $8A and $8E act as ,X with no extra cycle. $8F acts as [n],
  // and $B4 selects Y.
  const std::vector<IndexedCase> cases = {
      {"0,X (5-bit)", {0x00}, 0x1000, 1, 0x1000},
      {"15,X", {0x0F}, 0x100F, 1, 0x1000},
      {"-16,X", {0x10}, 0x0FF0, 1, 0x1000},
      {"-1,X", {0x1F}, 0x0FFF, 1, 0x1000},
      {"1,Y", {0x21}, 0x2001, 1, 0x1000},
      {"-1,U", {0x5F}, 0x2FFF, 1, 0x1000},
      {"2,S", {0x62}, 0x4002, 1, 0x1000},
      {",X+", {0x80}, 0x1000, 2, 0x1001},
      {",X++", {0x81}, 0x1000, 3, 0x1002},
      {",-X", {0x82}, 0x0FFF, 2, 0x0FFF},
      {",--X", {0x83}, 0x0FFE, 3, 0x0FFE},
      {",X", {0x84}, 0x1000, 0, 0x1000},
      {"B,X", {0x85}, 0x0FFF, 1, 0x1000},
      {"A,X", {0x86}, 0x0F80, 1, 0x1000},
      {"undefined 7 as ,X", {0x87}, 0x1000, 0, 0x1000},
      {"n8,X", {0x88, 0xF0}, 0x0FF0, 1, 0x1000},
      {"n16,X", {0x89, 0x80, 0x00}, 0x9000, 4, 0x1000},
      {"undefined A as ,X", {0x8A}, 0x1000, 0, 0x1000},
      {"D,X", {0x8B}, 0x90FF, 4, 0x1000},
      {"n8,PCR", {0x8C, 0xF0}, 0x2FF3, 1, 0x1000},
      {"n16,PCR", {0x8D, 0x01, 0x00}, 0x3104, 5, 0x1000},
      {"undefined E as ,X", {0x8E}, 0x1000, 0, 0x1000},
      {"[n] with bit 4 clear", {0x8F, 0x50, 0x00}, 0x5555, 5, 0x1000},
      {"[,X+] (undefined on the chip)", {0x90}, 0x1111, 5, 0x1001},
      {"[,X++]", {0x91}, 0x1111, 6, 0x1002},
      {"[,--X]", {0x93}, 0x0EEE, 6, 0x0FFE},
      {"[,X]", {0x94}, 0x1111, 3, 0x1000},
      {"[B,X]", {0x95}, 0xEE11, 4, 0x1000},
      {"[n8,X]", {0x98, 0x10}, 0x1010, 4, 0x1000},
      {"[n16,X]", {0x99, 0x00, 0x10}, 0x1010, 7, 0x1000},
      {"[D,X]", {0x9B}, 0x9090, 7, 0x1000},
      {"[n8,PCR]", {0x9C, 0xF0}, 0x2F2F, 4, 0x1000},
      {"[n16,PCR]", {0x9D, 0x00, 0x10}, 0x3131, 8, 0x1000},
      {"[n]", {0x9F, 0x50, 0x00}, 0x5555, 5, 0x1000},
      {"[,Y]", {0xB4}, 0x2222, 3, 0x1000},
  };
  for (const IndexedCase& c : cases) {
    SCOPED_TRACE(c.form);
    cpu = CpuState{};
    cpu.x = 0x1000;
    cpu.y = 0x2000;
    cpu.u = 0x3000;
    cpu.s = 0x4000;
    cpu.d = 0x80FF;
    load(0x0FFE, {0x0E, 0xEE, 0x11, 0x11});  // words: $0FFE $0EEE, $0FFF $EE11, $1000 $1111
    // These words are the pointers the indirect forms read from the addresses their offsets reach.
    poke_word(0x1010, 0x1010);
    poke_word(0x90FF, 0x9090);
    poke_word(0x2FF3, 0x2F2F);
    poke_word(0x3014, 0x3131);
    poke_word(0x5000, 0x5555);
    poke_word(0x2000, 0x2222);
    load(0x3000, {0xA6});
    for (size_t i = 0; i < c.post.size(); ++i) bus.address_space[0x3001 + i] = c.post[i];
    cpu.pc = 0x3000;
    // Expected cycles are 4 for LDA indexed plus the form's extra cycles.
    EXPECT_EQ(step(), 4 + c.extra_cycles);
    EXPECT_EQ(decode_state.ea, c.ea);
    EXPECT_EQ(cpu.x, c.x_after);
    // PC ends just past the opcode, the post-byte and any offset bytes.
    EXPECT_EQ(cpu.pc, 0x3001 + c.post.size());
  }
}

struct IndexedWrapCase {
  const char* form;
  uint8_t post;
  uint16_t x_before;
  uint16_t d;
  uint16_t ea;
  uint16_t x_after;
};

// For D,X, $0001 + $FFFF = $10000, which is kept as $0000. ,X+ at $FFFF uses $FFFF and then leaves
// X at $0000. ,--X from $0001 steps down through $0000 to $FFFF.
TEST_F(DecodeTest, IndexedAddressesWrapAt16Bits) {
  const std::vector<IndexedWrapCase> cases = {
      {"D,X", 0x8B, 0x0001, 0xFFFF, 0x0000, 0x0001},
      {",X+ at $FFFF", 0x80, 0xFFFF, 0, 0xFFFF, 0x0000},
      {",X++ at $FFFF", 0x81, 0xFFFF, 0, 0xFFFF, 0x0001},
      {",--X at $0001", 0x83, 0x0001, 0, 0xFFFF, 0xFFFF},
      {"-1,X at $0000", 0x1F, 0x0000, 0, 0xFFFF, 0x0000},
  };
  for (const IndexedWrapCase& c : cases) {
    SCOPED_TRACE(c.form);
    cpu = CpuState{};
    cpu.x = c.x_before;
    cpu.d = c.d;
    run({0x31, c.post});  // LEAY: computes the address without reading it
    EXPECT_EQ(decode_state.ea, c.ea);
    EXPECT_EQ(cpu.y, c.ea);
    EXPECT_EQ(cpu.x, c.x_after);
  }
}

// The pointer's second byte comes from $FFFF + 1, which wraps to $0000, so Y becomes $12 then $34.
TEST_F(DecodeTest, IndirectPointerAtFFFFWrapsToZero) {
  bus.address_space[0xBFFF] = 0x12;  // $FFFF reads the ROM's $BFFF
  bus.address_space[0x0000] = 0x34;
  cpu.x = 0xFFFF;
  run({0x31, 0x94});  // LEAY [,X]
  EXPECT_EQ(cpu.y, 0x1234);
}

// The operand is fetched from PC + 1, which wraps to $0000, and PC then wraps to $0001.
TEST_F(DecodeTest, OpcodeAtFFFFTakesItsOperandFromZero) {
  bus.address_space[0xBFFF] = 0x86;  // LDA #, read through the vector area
  bus.address_space[0x0000] = 0x42;
  cpu.pc = 0xFFFF;
  step();
  EXPECT_EQ(cpu.a, 0x42);
  EXPECT_EQ(cpu.pc, 0x0001);
}

// Every pairing of the two prefixes uses both bytes and one cycle. It decodes as illegal and
// leaves the registers and the cleared flags untouched.
TEST_F(DecodeTest, APrefixBeforeAnotherPrefixIsAnIllegalOpcode) {
  for (uint8_t first : {0x10, 0x11}) {
    for (uint8_t second : {0x10, 0x11}) {
      cpu = CpuState{};
      cpu.x = 0x1234;
      cpu.s = 0x7000;
      decode_state.ea = 0x4444;
      EXPECT_EQ(run({first, second, 0x00, 0x00}), 1u);
      EXPECT_EQ(decode_state.operation, OP_ILLEGAL);
      EXPECT_EQ(cpu.pc, kProgram + 2);
      EXPECT_EQ(cpu.x, 0x1234);
      EXPECT_EQ(cpu.s, 0x7000);
      EXPECT_EQ(cc_pack(), 0);
    }
  }
}

// These are rows with no instruction. The bytes $55 $66 after them are not consumed, and cc_pack()
// stays $04, the Z flag set above.
TEST_F(DecodeTest, IllegalOpcodesTakeOneByteAndOneCycleAndChangeNothing) {
  for (uint8_t opcode : {0x01, 0x02, 0x05, 0x0B, 0x14, 0x15, 0x18, 0x1B, 0x38, 0x41, 0x4E, 0x5E, 0x71, 0x87,
                         0x8F, 0xC7, 0xCD, 0xCF}) {
    cpu = CpuState{};
    cpu.d = 0x1234;
    cpu.z = 1;
    EXPECT_EQ(run({opcode, 0x55, 0x66}), 1u) << std::hex << int(opcode);
    EXPECT_EQ(cpu.pc, kProgram + 1);
    EXPECT_EQ(cpu.d, 0x1234);
    EXPECT_EQ(cc_pack(), 0x04);
  }
}

TEST_F(DecodeTest, ResetLoadsTheVectorAndMasksInterruptsOnly) {
  bus.address_space[0xBFFE] = 0x80;
  bus.address_space[0xBFFF] = 0x2C;
  cpu.dp = 0x12;
  cpu.x = 0x5555;
  cpu.e = 1;
  cpu.c = 1;
  cpu_reset();
  EXPECT_EQ(cpu.pc, 0x802C);
  EXPECT_EQ(cpu.dp, 0);
  EXPECT_EQ(cpu.f, 1);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.e, 1);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.x, 0x5555);
}

TEST_F(DecodeTest, CcPackAndUnpackUseTheProcessorBitOrder) {
  cc_unpack(0xA5);  // E, H, Z, C
  EXPECT_EQ(cpu.e, 1);
  EXPECT_EQ(cpu.f, 0);
  EXPECT_EQ(cpu.h, 1);
  EXPECT_EQ(cpu.i, 0);
  EXPECT_EQ(cpu.n, 0);
  EXPECT_EQ(cpu.z, 1);
  EXPECT_EQ(cpu.v, 0);
  EXPECT_EQ(cpu.c, 1);
  // All 256 values round-trip, so each bit has its own flag and pack reverses unpack.
  for (int cc = 0; cc < 256; ++cc) {
    cc_unpack(static_cast<uint8_t>(cc));
    EXPECT_EQ(cc_pack(), cc);
  }
}

// D is A:B with A as the high byte, and a write to either half shows in D.
TEST_F(DecodeTest, AccumulatorsAreTheHalvesOfD) {
  cpu.d = 0x1234;
  EXPECT_EQ(cpu.a, 0x12);
  EXPECT_EQ(cpu.b, 0x34);
  cpu.a = 0xAB;
  EXPECT_EQ(cpu.d, 0xAB34);
}

}  // namespace
