// Branches, calls, the stacks, interrupts and register transfers.
#include <gtest/gtest.h>

#include <vector>

#include "cpu_test_fixture.h"
#include "core/machine.h"

namespace {

using ControlTest = MachineTest;

// ---- Conditional branches after a compare, against the relation they name ----

struct BranchRelation {
  uint8_t opcode;
  bool (*taken)(uint8_t r, uint8_t m);
};

bool overflow_of(uint8_t r, uint8_t m) {
  // This is the overflow flag CMPA leaves: the signed difference falls outside -128..127. For
  // example, $80 - $01 = -129.
  int difference = int8_t(r) - int8_t(m);
  return difference < -128 || difference > 127;
}

// Each entry states, in terms of the compared bytes r and m, when the branch must be taken after
// CMPA r with m. BPL and BMI read the sign bit of the 8-bit difference.
const BranchRelation kRelations[] = {
    {0x20, [](uint8_t, uint8_t) { return true; }},                         // BRA
    {0x21, [](uint8_t, uint8_t) { return false; }},                        // BRN
    {0x22, [](uint8_t r, uint8_t m) { return r > m; }},                    // BHI
    {0x23, [](uint8_t r, uint8_t m) { return r <= m; }},                   // BLS
    {0x24, [](uint8_t r, uint8_t m) { return r >= m; }},                   // BHS
    {0x25, [](uint8_t r, uint8_t m) { return r < m; }},                    // BLO
    {0x26, [](uint8_t r, uint8_t m) { return r != m; }},                   // BNE
    {0x27, [](uint8_t r, uint8_t m) { return r == m; }},                   // BEQ
    {0x28, [](uint8_t r, uint8_t m) { return !overflow_of(r, m); }},       // BVC
    {0x29, [](uint8_t r, uint8_t m) { return overflow_of(r, m); }},        // BVS
    {0x2A, [](uint8_t r, uint8_t m) { return uint8_t(r - m) < 0x80; }},    // BPL
    {0x2B, [](uint8_t r, uint8_t m) { return uint8_t(r - m) >= 0x80; }},   // BMI
    {0x2C, [](uint8_t r, uint8_t m) { return int8_t(r) >= int8_t(m); }},   // BGE
    {0x2D, [](uint8_t r, uint8_t m) { return int8_t(r) < int8_t(m); }},    // BLT
    {0x2E, [](uint8_t r, uint8_t m) { return int8_t(r) > int8_t(m); }},    // BGT
    {0x2F, [](uint8_t r, uint8_t m) { return int8_t(r) <= int8_t(m); }},   // BLE
};

TEST_F(ControlTest, ConditionalBranchesFollowTheComparisonTheyName) {
  const std::vector<uint8_t> values = {0x00, 0x01, 0x02, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x40, 0xC0};
  for (const BranchRelation& relation : kRelations) {
    for (bool long_form : {false, true}) {
      for (uint8_t r : values) {
        for (uint8_t m : values) {
          cpu = CpuState{};
          cpu.a = r;
          if (long_form)
            load(kProgram, {0x81, m, 0x10, relation.opcode, 0x01, 0x00});  // CMPA #m; LBcc +$100
          else
            load(kProgram, {0x81, m, relation.opcode, 0x10});  // CMPA #m; Bcc +$10
          cpu.pc = kProgram;
          step();
          const uint32_t cycles = step();
          // CMPA takes 2 bytes; Bcc takes 2 and LBcc takes 4, so the next instruction is at +4 or
          // +6. The offset counts from there.
          const uint16_t next = long_form ? kProgram + 6 : kProgram + 4;
          const uint16_t target = long_form ? next + 0x100 : next + 0x10;
          const bool taken = relation.taken(r, m);
          ASSERT_EQ(cpu.pc, taken ? target : next)
              << std::hex << "opcode " << int(relation.opcode) << " r=" << int(r) << " m=" << int(m)
              << (long_form ? " long" : "");
          ASSERT_EQ(cycles, 3u);  // taken or not, short or long
        }
      }
    }
  }
}

TEST_F(ControlTest, BranchesNeverTouchTheStackOrTheReturnAddress) {
  // A marker value in return_addr shows that branches and jumps leave it unchanged, unlike the
  // calls tested below.
  decode_state.return_addr = 0x4321;
  cpu.s = 0x7000;
  run({0x20, 0x10});                  // BRA
  run({0x16, 0x00, 0x10});            // LBRA
  run({0x7E, 0x20, 0x00});            // JMP $2000
  EXPECT_EQ(cpu.pc, 0x2000);
  EXPECT_EQ(decode_state.return_addr, 0x4321);
  EXPECT_EQ(cpu.s, 0x7000);
}

struct CallCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint16_t target;
  uint32_t cycles;
};

TEST_F(ControlTest, CallsPushTheReturnAddressAndRecordIt) {
  // The targets imply kProgram is $1000: BSR gives $1000 + 2 + $10 = $1012. JSR direct combines DP
  // $20 with $80 to give $2080, and JSR [,X] reads the word $5000 stored at $3000.
  const std::vector<CallCase> cases = {
      {"BSR", {0x8D, 0x10}, 0x1012, 7},
      {"LBSR", {0x17, 0x01, 0x00}, 0x1103, 9},
      {"JSR direct", {0x9D, 0x80}, 0x2080, 7},
      {"JSR indexed", {0xAD, 0x84}, 0x3000, 7},
      {"JSR extended", {0xBD, 0x40, 0x00}, 0x4000, 8},
      {"JSR [,X]", {0xAD, 0x94}, 0x5000, 10},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    cpu.s = 0x7000;
    cpu.dp = 0x20;
    cpu.x = 0x3000;
    poke_word(0x3000, 0x5000);
    // Two-byte forms are padded with $12 (NOP) as the third byte.
    load(kProgram, {c.bytes[0], c.bytes[1], c.bytes.size() > 2 ? c.bytes[2] : uint8_t(0x12)});
    cpu.pc = kProgram;
    EXPECT_EQ(step(), c.cycles);
    // The return address is the byte right after the call, and it is the word pushed at $6FFE.
    const uint16_t return_address = kProgram + c.bytes.size();
    EXPECT_EQ(cpu.pc, c.target);
    EXPECT_EQ(cpu.s, 0x6FFE);
    EXPECT_EQ(peek_word(0x6FFE), return_address);
    EXPECT_EQ(decode_state.return_addr, return_address);
  }
}

TEST_F(ControlTest, RtsPopsTheReturnAddress) {
  cpu.s = 0x6FFE;
  poke_word(0x6FFE, 0x1234);
  EXPECT_EQ(run({0x39}), 5u);
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(cpu.s, 0x7000);
  cpu.s = 0xFFFF;  // the pop wraps: high byte from $FFFF (the ROM's $BFFF), low from $0000
  bus.address_space[0xBFFF] = 0xAB;
  bus.address_space[0x0000] = 0xCD;
  run({0x39});
  EXPECT_EQ(cpu.pc, 0xABCD);
  EXPECT_EQ(cpu.s, 0x0001);
}

// ---- Stack order and cycles ----

void set_all_registers() {
  cpu.pc = MachineTest::kProgram;
  cpu.u = 0x5566;
  cpu.y = 0x3344;
  cpu.x = 0x1122;
  cpu.dp = 0xDD;
  cpu.a = 0xAA;
  cpu.b = 0xBB;
  // $C5 is the CC byte expected back when CC is pushed and pulled.
  cc_unpack(0xC5);
}

TEST_F(ControlTest, PshsWithEveryBitStacksInProcessorOrder) {
  set_all_registers();
  cpu.s = 0x7000;
  // PSHS with every bit set stacks 12 bytes and costs 5 plus one per byte.
  EXPECT_EQ(run({0x34, 0xFF}), 5u + 12u);
  EXPECT_EQ(cpu.s, 0x7000 - 12);
  // From the lowest address up the order is CC, A, B, DP, X, Y, U and PC; the stacked PC $1002 is
  // the address after the two-byte PSHS.
  const uint8_t expected[12] = {0xC5, 0xAA, 0xBB, 0xDD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x10, 0x02};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bus.address_space[0x7000 - 12 + i], expected[i]) << i;
}

TEST_F(ControlTest, PushesAndPullsByMask) {
  struct Case {
    const char* name;
    uint8_t mask;
    int bytes;
  };
  const Case cases[] = {{"nothing", 0x00, 0}, {"CC", 0x01, 1}, {"A,B", 0x06, 2}, {"X", 0x10, 2},
                        {"PC", 0x80, 2},      {"X,B,A", 0x16, 4}, {"all", 0xFF, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    set_all_registers();
    cpu.s = 0x7000;
    EXPECT_EQ(run({0x34, c.mask}), 5u + c.bytes);  // PSHS
    EXPECT_EQ(cpu.s, 0x7000 - c.bytes);
    const CpuState pushed = cpu;
    cpu.a = cpu.b = cpu.dp = 0;
    cpu.x = cpu.y = cpu.u = 0;
    cc_unpack(0);
    // The pull mask drops bit 7, so PC is not pulled back. S then ends 2 below $7000 whenever PC
    // was pushed, and the cycle count is 5 plus the bytes actually pulled.
    EXPECT_EQ(run({0x35, static_cast<uint8_t>(c.mask & 0x7F)}), 5u + c.bytes - ((c.mask & 0x80) ? 2 : 0));  // PULS
    EXPECT_EQ(cpu.s, 0x7000 - ((c.mask & 0x80) ? 2 : 0));
    EXPECT_EQ(cc_pack(), (c.mask & 0x01) ? 0xC5 : 0x00);
    EXPECT_EQ(cpu.a, (c.mask & 0x02) ? pushed.a : 0);
    EXPECT_EQ(cpu.b, (c.mask & 0x04) ? pushed.b : 0);
    EXPECT_EQ(cpu.x, (c.mask & 0x10) ? pushed.x : 0);
    EXPECT_EQ(cpu.u, (c.mask & 0x40) ? pushed.u : 0);
  }
}

TEST_F(ControlTest, TheUserStackPushesAndPullsS) {
  cpu.u = 0x6000;
  cpu.s = 0x1234;
  // On the U stack, mask bit $40 means S; 2 bytes are pushed, giving 7 = 5 + 2.
  EXPECT_EQ(run({0x36, 0x40}), 7u);  // PSHU S
  EXPECT_EQ(cpu.u, 0x5FFE);
  EXPECT_EQ(peek_word(0x5FFE), 0x1234);
  cpu.s = 0;
  EXPECT_EQ(run({0x37, 0x40}), 7u);  // PULU S
  EXPECT_EQ(cpu.s, 0x1234);
  EXPECT_EQ(cpu.u, 0x6000);
}

TEST_F(ControlTest, PullingPcJumps) {
  cpu.s = 0x7000;
  poke_word(0x7000, 0x2345);
  run({0x35, 0x80});  // PULS PC
  EXPECT_EQ(cpu.pc, 0x2345);
}

TEST_F(ControlTest, StackPointerWrapsAt16Bits) {
  cpu.s = 0x0001;
  cpu.x = 0xABCD;
  run({0x34, 0x10});  // PSHS X: writes $FFFF (lost in the vector area) and $0000
  EXPECT_EQ(cpu.s, 0xFFFF);
  EXPECT_EQ(bus.address_space[0x0000], 0xCD);
}

// ---- RTI, SWI, interrupts, CWAI and SYNC ----

TEST_F(ControlTest, RtiWithEClearPullsCcAndPcOnly) {
  cpu.s = 0x7000;
  // With E clear in the stacked $05 only 3 bytes are pulled, so the trailing $99 stays on the
  // stack and A keeps $42.
  load(0x7000, {0x05, 0x20, 0x00, 0x99});
  cpu.a = 0x42;
  EXPECT_EQ(run({0x3B}), 9u);
  EXPECT_EQ(cc_pack(), 0x05);
  EXPECT_EQ(cpu.pc, 0x2000);
  EXPECT_EQ(cpu.s, 0x7003);
  EXPECT_EQ(cpu.a, 0x42);
}

TEST_F(ControlTest, RtiWithESetPullsTheWholeSet) {
  cpu.s = 0x7000;
  // With E set, RTI pulls all 12 bytes in the order PSHS stacks them and takes 18 cycles.
  load(0x7000, {0x80, 0xAA, 0xBB, 0xDD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x20, 0x00});
  EXPECT_EQ(run({0x3B}), 18u);
  EXPECT_EQ(cc_pack(), 0x80);
  EXPECT_EQ(cpu.a, 0xAA);
  EXPECT_EQ(cpu.b, 0xBB);
  EXPECT_EQ(cpu.dp, 0xDD);
  EXPECT_EQ(cpu.x, 0x1122);
  EXPECT_EQ(cpu.y, 0x3344);
  EXPECT_EQ(cpu.u, 0x5566);
  EXPECT_EQ(cpu.pc, 0x2000);
  EXPECT_EQ(cpu.s, 0x700C);
}

struct SwiCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // The $FFxx vector is read from the $BFxx byte of the ROM image, the same way $FFFF reads $BFFF
  // in RtsPopsTheReturnAddress.
  uint16_t vector_rom;  // where the vector lives in the ROM image
  bool masks;
  uint16_t return_address;
};

TEST_F(ControlTest, SoftwareInterruptsStackEverythingWithESet) {
  const std::vector<SwiCase> cases = {
      {"SWI", {0x3F}, 0xBFFA, true, kProgram + 1},
      {"SWI2", {0x10, 0x3F}, 0xBFF4, false, kProgram + 2},
      {"SWI3", {0x11, 0x3F}, 0xBFF2, false, kProgram + 2},
  };
  for (const SwiCase& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    set_all_registers();
    cc_unpack(0x00);
    cpu.s = 0x7000;
    poke_word(c.vector_rom, 0x9ABC);
    load(kProgram, {c.bytes[0], c.bytes.size() > 1 ? c.bytes[1] : uint8_t(0x12)});
    cpu.pc = kProgram;
    EXPECT_EQ(step(), 31u);
    EXPECT_EQ(cpu.pc, 0x9ABC);
    EXPECT_EQ(cpu.s, 0x7000 - 12);
    EXPECT_EQ(bus.address_space[0x7000 - 12], 0x80);  // stacked CC: E set, nothing else
    EXPECT_EQ(peek_word(0x7000 - 2), c.return_address);
    EXPECT_EQ(cpu.e, 1);
    // Only SWI masks IRQ and FIRQ; SWI2 and SWI3 leave both clear.
    EXPECT_EQ(cpu.i, c.masks ? 1 : 0);
    EXPECT_EQ(cpu.f, c.masks ? 1 : 0);
  }
}

TEST_F(ControlTest, IrqStacksEverythingSetsIAndJumpsThroughFFF8) {
  set_all_registers();
  cc_unpack(0x00);
  cpu.s = 0x7000;
  cpu.pc = 0x1234;
  poke_word(0xBFF8, 0x8765);
  cpu_irq();
  EXPECT_EQ(cpu.pc, 0x8765);
  EXPECT_EQ(cpu.s, 0x7000 - 12);
  EXPECT_EQ(bus.address_space[0x7000 - 12], 0x80);
  EXPECT_EQ(peek_word(0x7000 - 2), 0x1234);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.f, 0);
  EXPECT_EQ(cpu.e, 1);
  // RTI brings every register back.
  cpu.a = 0;
  cpu.x = 0;
  load(0x8765, {0x3B});
  cpu.pc = 0x8765;
  step();
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(cpu.a, 0xAA);
  EXPECT_EQ(cpu.x, 0x1122);
  EXPECT_EQ(cpu.i, 0);
  EXPECT_EQ(cpu.s, 0x7000);
}

TEST_F(ControlTest, FirqStacksPcAndCcMasksBothAndJumpsThroughFFF6) {
  set_all_registers();
  cc_unpack(0x01);  // carry only
  cpu.s = 0x7000;
  cpu.pc = 0x1234;
  poke_word(0xBFF6, 0x8765);
  cpu_firq();
  EXPECT_EQ(cpu.pc, 0x8765);
  EXPECT_EQ(cpu.s, 0x7000 - 3);
  // FIRQ pushes only PC and CC (3 bytes) with E clear, so the RTI below pulls just those two.
  EXPECT_EQ(bus.address_space[0x7000 - 3], 0x01);  // stacked CC: E clear
  EXPECT_EQ(peek_word(0x7000 - 2), 0x1234);
  EXPECT_EQ(cpu.f, 1);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.e, 0);
  // RTI pulls only CC and PC back.
  cpu.a = 0;
  load(0x8765, {0x3B});
  cpu.pc = 0x8765;
  step();
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(cpu.s, 0x7000);
  EXPECT_EQ(cpu.a, 0);
  EXPECT_EQ(cpu.f, 0);
  EXPECT_EQ(cpu.i, 0);
  EXPECT_EQ(cpu.c, 1);
}

TEST_F(ControlTest, CwaiMasksCcAndEndsTheField) {
  options.cycles_per_irq = 4450;
  cc_unpack(0xFF);
  cycle_count = 100;
  EXPECT_EQ(run({0x3C, 0xEF}), 21u);
  EXPECT_EQ(cc_pack(), 0xEF);
  EXPECT_EQ(cpu.i, 0);
  EXPECT_TRUE(decode_state.waits_for_interrupt);
  EXPECT_EQ(cpu.pc, kProgram + 2);
}

TEST_F(ControlTest, SyncEndsTheFieldAndChangesNothingElse) {
  cc_unpack(0x55);
  cpu.s = 0x7000;
  EXPECT_EQ(run({0x13}), 2u);
  EXPECT_TRUE(decode_state.waits_for_interrupt);
  EXPECT_EQ(cc_pack(), 0x55);
  EXPECT_EQ(cpu.s, 0x7000);
}

TEST_F(ControlTest, ResetOpcodeRestartsThroughTheResetVector) {
  poke_word(0xBFFE, 0xB3B4);
  cpu.dp = 0x12;
  // The RESET opcode reloads PC from the reset vector, clears DP and masks both interrupts; run
  // returns 1 for it.
  EXPECT_EQ(run({0x3E}), 1u);
  EXPECT_EQ(cpu.pc, 0xB3B4);
  EXPECT_EQ(cpu.dp, 0);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.f, 1);
}

TEST_F(ControlTest, NopChangesNothing) {
  cc_unpack(0x2A);
  EXPECT_EQ(run({0x12}), 2u);
  EXPECT_EQ(cc_pack(), 0x2A);
  EXPECT_EQ(cpu.pc, kProgram + 1);
}

// ---- TFR and EXG ----

struct TransferCase {
  const char* name;
  uint8_t opcode;
  uint8_t post;
  uint16_t d, x;
  uint8_t cc;
  uint16_t d_after, x_after;
  uint8_t cc_after;
};

TEST_F(ControlTest, TransfersAndExchanges) {
  const std::vector<TransferCase> cases = {
      {"TFR A,B", 0x1F, 0x89, 0x1234, 0, 0, 0x1212, 0, 0},
      {"TFR D,X", 0x1F, 0x01, 0x1234, 0, 0, 0x1234, 0x1234, 0},
      {"TFR A,X fills the high byte with ones", 0x1F, 0x81, 0x1234, 0, 0, 0x1234, 0xFF12, 0},
      {"TFR X,B takes the low byte", 0x1F, 0x19, 0x0000, 0x1234, 0, 0x0034, 0x1234, 0},
      {"TFR CC,X", 0x1F, 0xA1, 0, 0, 0x85, 0, 0xFF85, 0x85},
      {"TFR A,CC sets every flag", 0x1F, 0x8A, 0xD100, 0, 0, 0xD100, 0, 0xD1},
      {"TFR from code 6 reads $FFFF", 0x1F, 0x61, 0, 0x1234, 0, 0, 0xFFFF, 0},
      {"TFR into code 7 writes nothing", 0x1F, 0x87, 0x1234, 0x5678, 0x0F, 0x1234, 0x5678, 0x0F},
      {"TFR code 12 into A reads $FF", 0x1F, 0xC8, 0x1234, 0, 0, 0xFF34, 0, 0},
      {"EXG D,X", 0x1E, 0x01, 0x1234, 0x5678, 0, 0x5678, 0x1234, 0},
      {"EXG A,B", 0x1E, 0x89, 0x1234, 0, 0, 0x3412, 0, 0},
      {"EXG A,X", 0x1E, 0x81, 0x1200, 0x3456, 0, 0x5600, 0xFF12, 0},
      {"EXG X,A", 0x1E, 0x18, 0x1200, 0x3456, 0, 0x5600, 0xFF12, 0},
      {"EXG A,CC", 0x1E, 0x8A, 0x0F00, 0, 0xF0, 0xF000, 0, 0x0F},
      {"EXG X with code 6", 0x1E, 0x16, 0, 0x1234, 0, 0, 0xFFFF, 0},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    cpu.d = c.d;
    cpu.x = c.x;
    cc_unpack(c.cc);
    // TFR takes 7 and EXG 8, whatever the registers.
    EXPECT_EQ(run({c.opcode, c.post}), c.opcode == 0x1F ? 7u : 8u);
    EXPECT_EQ(cpu.d, c.d_after);
    EXPECT_EQ(cpu.x, c.x_after);
    EXPECT_EQ(cc_pack(), c.cc_after);
    EXPECT_EQ(cpu.pc, kProgram + 2);
  }
}

TEST_F(ControlTest, TransferIntoPcJumps) {
  cpu.x = 0x4000;
  run({0x1F, 0x15});  // TFR X,PC
  EXPECT_EQ(cpu.pc, 0x4000);
  cpu.y = 0x5000;
  // EXG with PC swaps in the address after the EXG, $4000 + 2 = $4002.
  run({0x1E, 0x25}, 0x4000);  // EXG Y,PC: Y gets the address after the EXG
  EXPECT_EQ(cpu.pc, 0x5000);
  EXPECT_EQ(cpu.y, 0x4002);
}

TEST_F(ControlTest, TransfersOfDpAndS) {
  cpu.dp = 0x12;
  run({0x1F, 0xB8});  // TFR DP,A
  EXPECT_EQ(cpu.a, 0x12);
  cpu.s = 0x7000;
  cpu.u = 0x6000;
  // EXG U,S swaps the two stack pointers.
  run({0x1E, 0x34});  // EXG U,S
  EXPECT_EQ(cpu.s, 0x6000);
  EXPECT_EQ(cpu.u, 0x7000);
  cpu.b = 0x34;
  run({0x1F, 0x9B});  // TFR B,DP
  EXPECT_EQ(cpu.dp, 0x34);
}

}  // namespace
