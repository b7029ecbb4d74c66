// Arithmetic, logic and shift flags against models written from the MC6809
// data sheet's definitions (carry as unsigned overflow, V as two's-complement
// overflow, H as the carry out of bit 3), over every input where that is cheap.
#include <gtest/gtest.h>

#include <vector>

#include "cpu_test_fixture.h"
#include "core/machine.h"

namespace {

using ArithmeticTest = MachineTest;

struct Flags {
  int n, z, v, c, h;
};

Flags flags_now() { return {cpu.n, cpu.z, cpu.v, cpu.c, cpu.h}; }

// ---- 8-bit addition and subtraction, every operand pair and carry ----

enum class Add8 { Add, Adc, Sub, Sbc, Cmp };

struct Add8Model {
  uint8_t result;
  Flags flags;
};

// The data sheet's definitions; H is unchanged by the subtractions (undefined on the chip).
Add8Model model_add8(Add8 kind, uint8_t r, uint8_t m, int carry, int h_before) {
  // Only ADC and SBC feed the incoming carry into the sum, so ADD, SUB and CMP give the same
  // result whichever C the loop sets.
  const int c_in = (kind == Add8::Adc || kind == Add8::Sbc) ? carry : 0;
  const bool subtract = kind == Add8::Sub || kind == Add8::Sbc || kind == Add8::Cmp;
  // Sign-extending both operands into int makes two's-complement overflow show up as a result
  // outside -128..127; for example, $7F + $01 gives 128, so V is set.
  const int signed_result = subtract ? int8_t(r) - int8_t(m) - c_in : int8_t(r) + int8_t(m) + c_in;
  // A negative unsigned result is a borrow, and one above $FF is a carry; for example, SBC $00 -
  // $FF - 1 gives -256, so C is set and the byte is $00.
  const int unsigned_result = subtract ? r - m - c_in : r + m + c_in;
  const uint8_t result = static_cast<uint8_t>(unsigned_result);
  Flags f;
  f.n = result >> 7;
  f.z = result == 0;
  f.v = signed_result < -128 || signed_result > 127;
  f.c = subtract ? unsigned_result < 0 : unsigned_result > 0xFF;
  // Carry out of bit 3 comes from adding the low nibbles; for example, $F + $0 + carry 1 = $10 >
  // $F, so H is set. For subtractions the flag keeps whatever value it had before.
  f.h = subtract ? h_before : ((r & 0xF) + (m & 0xF) + c_in) > 0xF;
  // CMP sets flags exactly like SUB but leaves A holding r.
  return {kind == Add8::Cmp ? r : result, f};
}

// The formulas as the emulator's documentation writes them, for the comparison below.
int documented_v(Add8 kind, uint8_t r, uint8_t m, int c_in, int c) {
  const bool subtract = kind == Add8::Sub || kind == Add8::Sbc || kind == Add8::Cmp;
  // The sum or difference of the low seven bits has, in bit 7, the carry (or borrow) into bit 7.
  // For example, in $80 - $01 the partial value is 0 - 1 = -1, so bit 7 is 1; C is 0, so V is 1.
  const int partial = subtract ? (r & 0x7F) - (m & 0x7F) - c_in : (r & 0x7F) + (m & 0x7F) + c_in;
  // V is taken as C xor the carry into bit 7; the test checks this against the signed-overflow
  // model rather than against the CPU.
  return c ^ ((partial >> 7) & 1);
}

struct Add8Opcode {
  Add8 kind;
  uint8_t opcode;  // immediate, on A
};

TEST_F(ArithmeticTest, EightBitAdditionAndSubtractionMatchTheDataSheetForEveryInput) {
  // All five opcodes use immediate addressing on A, so the second byte of each run is the operand
  // m.
  const Add8Opcode opcodes[] = {{Add8::Add, 0x8B}, {Add8::Adc, 0x89}, {Add8::Sub, 0x80}, {Add8::Sbc, 0x82},
                                {Add8::Cmp, 0x81}};
  for (const Add8Opcode& op : opcodes) {
    int mismatches = 0;
    int formula_disagreements = 0;
    for (int r = 0; r < 256; ++r) {
      for (int m = 0; m < 256; ++m) {
        for (int carry = 0; carry < 2; ++carry) {
          // H starts at a value that varies with the operands, so a subtraction that wrote H, to
          // either value, would differ from the model's unchanged H.
          const int h_before = (r ^ m) & 1;
          // Each combination starts from a fresh CpuState, so flags left by the previous iteration
          // cannot leak into the comparison.
          cpu = CpuState{};
          cpu.a = static_cast<uint8_t>(r);
          cpu.c = static_cast<uint8_t>(carry);
          cpu.h = static_cast<uint8_t>(h_before);
          run({op.opcode, static_cast<uint8_t>(m)});
          const Add8Model want = model_add8(op.kind, uint8_t(r), uint8_t(m), carry, h_before);
          const Flags got = flags_now();
          if (cpu.a != want.result || got.n != want.flags.n || got.z != want.flags.z || got.v != want.flags.v ||
              got.c != want.flags.c || got.h != want.flags.h) {
            // Only the first four mismatches are reported one by one, to keep the output bounded
            // over the 131072 inputs of each opcode; the full count is checked after the loops.
            if (++mismatches < 5)
              ADD_FAILURE() << "opcode " << std::hex << int(op.opcode) << " r=" << r << " m=" << m
                            << " c=" << carry;
          }
          const int c_in = (op.kind == Add8::Adc || op.kind == Add8::Sbc) ? carry : 0;
          // This compares against the model's C, not the CPU's, so it checks the two V formulas
          // against each other independently of the emulator.
          if (documented_v(op.kind, uint8_t(r), uint8_t(m), c_in, want.flags.c) != want.flags.v)
            ++formula_disagreements;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "opcode " << std::hex << int(op.opcode);
    // V as "C xor the carry into bit 7" and V as signed overflow agree everywhere.
    EXPECT_EQ(formula_disagreements, 0);
  }
}

// ---- 16-bit addition and subtraction ----

struct Add16Case {
  // A prefix of $10 selects the second opcode page, which here is used for CMPD.
  uint8_t prefix;  // 0 for none
  uint8_t opcode;
  bool subtract;
  bool compare;
};

TEST_F(ArithmeticTest, SixteenBitArithmeticMatchesTheDataSheet) {
  // The values sit on both sides of the sign boundary ($7FFF/$8000), the byte boundary
  // ($00FF/$0100) and the wrap ($FFFF/$0000), where carry and overflow change.
  const std::vector<uint16_t> values = {0x0000, 0x0001, 0x00FF, 0x0100, 0x7FFE, 0x7FFF, 0x8000,
                                        0x8001, 0xFFFE, 0xFFFF, 0x1234, 0xEDCB, 0x4000, 0xC000};
  const Add16Case cases[] = {{0, 0xC3, false, false},    // ADDD
                             {0, 0x83, true, false},     // SUBD
                             {0x10, 0x83, true, true},   // CMPD
                             {0, 0x8C, true, true}};     // CMPX
  for (const Add16Case& k : cases) {
    for (uint16_t r : values) {
      for (uint16_t m : values) {
        cpu = CpuState{};
        cpu.d = r;
        // D and X both start at r, so whichever register the opcode works on begins with the same
        // operand.
        cpu.x = r;
        cpu.h = 1;
        // CMPX ($8C) works on X; every other case works on D.
        uint16_t& reg = k.opcode == 0x8C ? cpu.x : cpu.d;
        if (k.prefix)
          run({k.prefix, k.opcode, uint8_t(m >> 8), uint8_t(m)});
        else
          run({k.opcode, uint8_t(m >> 8), uint8_t(m)});
        // The int16_t casts make signed overflow a range check, as in the 8-bit model; for
        // example, $8000 - $0001 = -32769, so V is set.
        const int signed_result = k.subtract ? int16_t(r) - int16_t(m) : int16_t(r) + int16_t(m);
        const int unsigned_result = k.subtract ? r - m : r + m;
        const uint16_t result = static_cast<uint16_t>(unsigned_result);
        SCOPED_TRACE(testing::Message() << std::hex << "opcode " << int(k.opcode) << " r=" << r << " m=" << m);
        // Compares leave the register at r; ADDD and SUBD store the truncated 16-bit result.
        EXPECT_EQ(reg, k.compare ? r : result);
        EXPECT_EQ(cpu.n, result >> 15);
        EXPECT_EQ(cpu.z, result == 0);
        EXPECT_EQ(cpu.v, signed_result < -32768 || signed_result > 32767);
        EXPECT_EQ(cpu.c, k.subtract ? unsigned_result < 0 : unsigned_result > 0xFFFF);
        EXPECT_EQ(cpu.h, 1);  // 16-bit arithmetic leaves H alone
      }
    }
  }
}

// ---- Read-modify-write operations, every value and carry ----

enum class Rmw { Neg, Com, Lsr, Ror, Asr, Lsl, Rol, Dec, Inc, Tst, Clr };

struct RmwCase {
  Rmw kind;
  uint8_t opcode;  // inherent, on A
};

// New value and flags as the data sheet defines them; flags it leaves alone stay as they were.
struct RmwModel {
  uint8_t value;
  Flags flags;
};

// The model starts from the flags as they were before, so any flag an operation does not define (H
// always, V for the right shifts) is expected to stay unchanged.
RmwModel model_rmw(Rmw kind, uint8_t x, Flags before) {
  Flags f = before;
  int result = x;
  switch (kind) {
    case Rmw::Neg:
      // Negation of $80 gives $80 again, which is the single input where V is set.
      result = uint8_t(-x);
      f.c = x != 0;  // borrow from 0 - x
      f.v = x == 0x80;
      break;
    case Rmw::Com:
      // COM always sets C and clears V, whatever the input.
      result = uint8_t(~x);
      f.v = 0;
      f.c = 1;
      break;
    case Rmw::Lsr:
      result = x >> 1;
      f.c = x & 1;
      break;
    case Rmw::Ror:
      // ROR moves the old C into bit 7; for example, x = $01 with C = 1 gives $80 with C = 1.
      result = (x >> 1) | (before.c << 7);
      f.c = x & 1;
      break;
    case Rmw::Asr:
      // The arithmetic shift keeps the sign bit; for example, $81 gives $C0.
      result = uint8_t(int8_t(x) >> 1);
      f.c = x & 1;
      break;
    case Rmw::Lsl:
    case Rmw::Rol:
      // LSL and ROL differ only in bit 0: it is 0 for LSL and the old C for ROL. In both, C takes
      // bit 7.
      result = uint8_t(x << 1 | (kind == Rmw::Rol ? before.c : 0));
      f.c = x >> 7;
      // V is set when bits 7 and 6 of x differ; for example, $40 doubles to 128, which is out of
      // range.
      f.v = int8_t(x) * 2 < -128 || int8_t(x) * 2 > 127;  // the sign changed
      break;
    case Rmw::Dec:
      result = uint8_t(x - 1);
      // DEC sets V only for $80 and INC only for $7F; both leave C alone.
      f.v = int8_t(x) - 1 < -128;
      break;
    case Rmw::Inc:
      result = uint8_t(x + 1);
      f.v = int8_t(x) + 1 > 127;
      break;
    case Rmw::Tst:
      f.v = 0;
      break;
    case Rmw::Clr:
      result = 0;
      f.v = 0;
      f.c = 0;
      break;
  }
  // N and Z are derived from the new value for every kind, including TST, whose value stays x.
  f.n = (result >> 7) & 1;
  f.z = uint8_t(result) == 0;
  return {uint8_t(result), f};
}

TEST_F(ArithmeticTest, ReadModifyWriteOperationsMatchTheDataSheetForEveryValue) {
  // These are the inherent A-register forms; each runs on all 256 values under all 32 starting
  // flag combinations.
  const RmwCase cases[] = {{Rmw::Neg, 0x40}, {Rmw::Com, 0x43}, {Rmw::Lsr, 0x44}, {Rmw::Ror, 0x46},
                           {Rmw::Asr, 0x47}, {Rmw::Lsl, 0x48}, {Rmw::Rol, 0x49}, {Rmw::Dec, 0x4A},
                           {Rmw::Inc, 0x4C}, {Rmw::Tst, 0x4D}, {Rmw::Clr, 0x4F}};
  for (const RmwCase& k : cases) {
    int mismatches = 0;
    for (int x = 0; x < 256; ++x) {
      for (int flags = 0; flags < 32; ++flags) {
        // Bit 0 of the loop counter becomes N, bit 1 Z, bit 2 V, bit 3 C and bit 4 H, so each flag
        // is tried both set and clear.
        const Flags before{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1, (flags >> 4) & 1};
        cpu = CpuState{};
        cpu.a = uint8_t(x);
        cpu.n = uint8_t(before.n);
        cpu.z = uint8_t(before.z);
        cpu.v = uint8_t(before.v);
        cpu.c = uint8_t(before.c);
        cpu.h = uint8_t(before.h);
        run({k.opcode});
        const RmwModel want = model_rmw(k.kind, uint8_t(x), before);
        const Flags got = flags_now();
        if (cpu.a != want.value || got.n != want.flags.n || got.z != want.flags.z || got.v != want.flags.v ||
            got.c != want.flags.c || got.h != want.flags.h) {
          if (++mismatches < 5) ADD_FAILURE() << "opcode " << std::hex << int(k.opcode) << " x=" << x;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "opcode " << std::hex << int(k.opcode);
  }
}

TEST_F(ArithmeticTest, ReadModifyWriteOnMemoryAndOnB) {
  // INC of a direct, an indexed and an extended byte, and INCB.
  load(0x0040, {0x7F});
  // INC <$40 takes $7F to $80, which crosses into negative and sets V; run returns 6 for it.
  EXPECT_EQ(run({0x0C, 0x40}), 6u);
  EXPECT_EQ(bus.address_space[0x0040], 0x80);
  EXPECT_EQ(cpu.v, 1);
  cpu.x = 0x2000;
  load(0x2000, {0x01});
  EXPECT_EQ(run({0x6A, 0x84}), 6u);  // DEC ,X
  EXPECT_EQ(bus.address_space[0x2000], 0x00);
  EXPECT_EQ(cpu.z, 1);
  load(0x3000, {0x81});
  // LSR $3000 moves bit 0 of $81 into C and leaves $40.
  EXPECT_EQ(run({0x74, 0x30, 0x00}), 7u);  // LSR $3000
  EXPECT_EQ(bus.address_space[0x3000], 0x40);
  EXPECT_EQ(cpu.c, 1);
  cpu.b = 0x55;
  // CLRB and CLR $3001 show that the B and memory forms clear like CLRA.
  run({0x5F});  // CLRB
  EXPECT_EQ(cpu.b, 0);
  load(0x3001, {0x99});
  run({0x7F, 0x30, 0x01});  // CLR $3001
  EXPECT_EQ(bus.address_space[0x3001], 0);
}

// ---- Logic, loads and stores ----

struct LogicCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t a_before;
  uint8_t a_after;
  int n, z;
};

TEST_F(ArithmeticTest, LogicAndLoadsSetNAndZAndClearV) {
  // In the BITA cases A keeps its value and the flags come from A AND m: $81 AND $80 sets N, and
  // $81 AND $02 sets Z.
  const std::vector<LogicCase> cases = {
      {"ANDA", {0x84, 0x0F}, 0xF5, 0x05, 0, 0}, {"ANDA to zero", {0x84, 0x0F}, 0xF0, 0x00, 0, 1},
      {"ORA", {0x8A, 0x80}, 0x01, 0x81, 1, 0},  {"EORA", {0x88, 0xFF}, 0xFF, 0x00, 0, 1},
      {"BITA", {0x85, 0x80}, 0x81, 0x81, 1, 0}, {"BITA zero", {0x85, 0x02}, 0x81, 0x81, 0, 1},
      {"LDA", {0x86, 0x80}, 0x00, 0x80, 1, 0},  {"LDA zero", {0x86, 0x00}, 0x55, 0x00, 0, 1},
  };
  for (const LogicCase& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    cpu.a = c.a_before;
    // V, C and H start set, so the expectations below show that these instructions clear V and
    // leave C and H as they were.
    cpu.v = 1;
    cpu.c = 1;
    cpu.h = 1;
    // Only the first two bytes are loaded, and step executes the single instruction at kProgram.
    load(kProgram, {c.bytes[0], c.bytes[1]});
    cpu.pc = kProgram;
    step();
    EXPECT_EQ(cpu.a, c.a_after);
    EXPECT_EQ(cpu.n, c.n);
    EXPECT_EQ(cpu.z, c.z);
    EXPECT_EQ(cpu.v, 0);
    EXPECT_EQ(cpu.c, 1);
    EXPECT_EQ(cpu.h, 1);
  }
}

TEST_F(ArithmeticTest, StoresWriteBigEndianAndSetFlagsFromTheRegister) {
  cpu.a = 0x80;
  cpu.v = 1;
  // STA sets N from the stored $80 and clears the V that was set on the line before.
  EXPECT_EQ(run({0xB7, 0x20, 0x00}), 5u);  // STA $2000
  EXPECT_EQ(bus.address_space[0x2000], 0x80);
  EXPECT_EQ(cpu.n, 1);
  EXPECT_EQ(cpu.v, 0);
  cpu.x = 0x0000;
  run({0x9F, 0x10});  // STX <$10
  EXPECT_EQ(peek_word(0x0010), 0x0000);
  EXPECT_EQ(cpu.z, 1);
  cpu.u = 0xBEEF;
  run({0xFF, 0x20, 0x10});  // STU $2010
  EXPECT_EQ(peek_word(0x2010), 0xBEEF);
  EXPECT_EQ(cpu.n, 1);
  cpu.d = 0x1234;
  run({0xDD, 0x20});  // STD <$20
  EXPECT_EQ(peek_word(0x0020), 0x1234);
  // A 16-bit store at $7FFF puts its low byte at $8000, where the ROM ignores it.
  bus.address_space[0x8000] = 0x77;
  // STD $7FFF with D = $1234 writes its high byte $12 at $7FFF; the low byte would go to $8000,
  // and that byte keeps $77.
  run({0xFD, 0x7F, 0xFF});
  EXPECT_EQ(bus.address_space[0x7FFF], 0x12);
  EXPECT_EQ(bus.address_space[0x8000], 0x77);
}

TEST_F(ArithmeticTest, SixteenBitLoadsSetNZAndClearV) {
  cpu.v = 1;
  load(0x2000, {0x80, 0x01});
  run({0xFC, 0x20, 0x00});  // LDD $2000
  EXPECT_EQ(cpu.d, 0x8001);
  EXPECT_EQ(cpu.n, 1);
  EXPECT_EQ(cpu.v, 0);
  // LDU #0 and LDS #$7F00 show the same flag rule for the U register and for the page-2 S load.
  run({0xCE, 0x00, 0x00});  // LDU #0
  EXPECT_EQ(cpu.z, 1);
  run({0x10, 0xCE, 0x7F, 0x00});  // LDS #$7F00
  EXPECT_EQ(cpu.s, 0x7F00);
}

// ---- The specific cases worth pinning down ----

struct EdgeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint16_t d_before;
  int c_before, h_before;
  uint16_t d_after;
  int n, z, v, c;
};

TEST_F(ArithmeticTest, EdgeCases) {
  // d_before and d_after hold A in the high byte and B in the low one. For example, MUL $0C*$0C =
  // $0090 has bit 7 of B set, so C is expected set.
  const std::vector<EdgeCase> cases = {
      {"NEGA $80", {0x40}, 0x8000, 0, 0, 0x8000, 1, 0, 1, 1},
      {"NEGA $00", {0x40}, 0x0000, 0, 0, 0x0000, 0, 1, 0, 0},
      {"ADDA $7F+$01", {0x8B, 0x01}, 0x7F00, 0, 0, 0x8000, 1, 0, 1, 0},
      {"ADCA $FF+$00+1", {0x89, 0x00}, 0xFF00, 1, 0, 0x0000, 0, 1, 0, 1},
      {"SBCA $00-$FF-1", {0x82, 0xFF}, 0x0000, 1, 0, 0x0000, 0, 1, 0, 1},
      {"CMPA $00,$01", {0x81, 0x01}, 0x0000, 0, 0, 0x0000, 1, 0, 0, 1},
      {"SUBD $8000-$0001", {0x83, 0x00, 0x01}, 0x8000, 0, 0, 0x7FFF, 0, 0, 1, 0},
      {"MUL $FF*$FF", {0x3D}, 0xFFFF, 0, 0, 0xFE01, 0, 0, 0, 0},
      {"MUL $0C*$0C sets C from bit 7 of B", {0x3D}, 0x0C0C, 0, 0, 0x0090, 0, 0, 0, 1},
      {"MUL by zero", {0x3D}, 0x00FF, 1, 0, 0x0000, 0, 1, 0, 0},
      {"SEX $05", {0x1D}, 0x1205, 0, 0, 0x0005, 0, 0, 0, 0},
      {"SEX $00", {0x1D}, 0x1200, 0, 0, 0x0000, 0, 1, 0, 0},
      {"SEX $80", {0x1D}, 0x0080, 0, 0, 0xFF80, 1, 0, 0, 0},
  };
  for (const EdgeCase& e : cases) {
    SCOPED_TRACE(e.name);
    cpu = CpuState{};
    cpu.d = e.d_before;
    cpu.c = uint8_t(e.c_before);
    cpu.h = uint8_t(e.h_before);
    // Missing bytes are padded with 0 so that load always gets three bytes; a single step never
    // reaches the padding after a shorter instruction.
    load(kProgram, {e.bytes.size() > 0 ? e.bytes[0] : uint8_t(0), e.bytes.size() > 1 ? e.bytes[1] : uint8_t(0),
                    e.bytes.size() > 2 ? e.bytes[2] : uint8_t(0)});
    cpu.pc = kProgram;
    step();
    EXPECT_EQ(cpu.d, e.d_after);
    EXPECT_EQ(cpu.n, e.n);
    EXPECT_EQ(cpu.z, e.z);
    EXPECT_EQ(cpu.v, e.v);
    EXPECT_EQ(cpu.c, e.c);
  }
}

TEST_F(ArithmeticTest, AddaSetsHalfCarry) {
  cpu.a = 0x7F;
  // $F + $1 in the low nibble carries out of bit 3, so H is set.
  run({0x8B, 0x01});
  EXPECT_EQ(cpu.h, 1);
  cpu.a = 0xFF;
  cpu.c = 1;
  run({0x89, 0x00});  // ADCA: $F + 0 + 1 carries out of bit 3
  EXPECT_EQ(cpu.h, 1);
}

TEST_F(ArithmeticTest, SexLeavesVAndCAlone) {
  // The programming manual leaves V alone; some data-sheet tables show it cleared.
  cpu.b = 0x80;
  cpu.v = 1;
  cpu.c = 1;
  run({0x1D});
  EXPECT_EQ(cpu.v, 1);
  EXPECT_EQ(cpu.c, 1);
}

// ---- DAA ----

uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

TEST_F(ArithmeticTest, DaaAfterAddingTwoBcdNumbersGivesTheDecimalSum) {
  // For every pair of two-digit BCD operands with and without carry, ADCA followed by DAA must
  // give the decimal sum modulo 100. For example, 99 + 99 + 1 = 199 gives A = $99 with C set.
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 100; ++y) {
      for (int carry = 0; carry < 2; ++carry) {
        cpu = CpuState{};
        cpu.a = bcd(x);
        cpu.c = uint8_t(carry);
        load(kProgram, {0x89, bcd(y), 0x19});  // ADCA #y; DAA
        cpu.pc = kProgram;
        step();
        step();
        const int sum = x + y + carry;
        ASSERT_EQ(cpu.a, bcd(sum % 100)) << x << "+" << y << "+" << carry;
        ASSERT_EQ(cpu.c, sum >= 100) << x << "+" << y << "+" << carry;
        ASSERT_EQ(cpu.z, sum % 100 == 0);
        ASSERT_EQ(cpu.n, bcd(sum % 100) >> 7);
      }
    }
  }
}

TEST_F(ArithmeticTest, DaaEdgeCases) {
  cpu.a = 0x19;
  // The binary sum $41 is wrong in decimal; H is set because 9 + 8 carries out of the low nibble.
  run({0x8B, 0x28});  // $19 + $28 = $41 with H set
  EXPECT_EQ(cpu.h, 1);
  run({0x19});
  // DAA adds 6 to the low nibble because H is set, giving $41 + $06 = $47.
  EXPECT_EQ(cpu.a, 0x47);
  cpu = CpuState{};
  cpu.a = 0x9A;
  cpu.v = 1;
  run({0x19});
  // A low nibble of $A needs +6 and a high nibble of 9 then needs +6 as well, so $9A + $66 = $100
  // leaves $00 with C and Z set.
  EXPECT_EQ(cpu.a, 0x00);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.z, 1);
  EXPECT_EQ(cpu.v, 1);  // V is left as it was
  // A carry already set stays set and forces the high correction.
  cpu = CpuState{};
  cpu.a = 0x00;
  cpu.c = 1;
  run({0x19});
  // With C already set the high nibble is corrected even though A is $00, so $00 + $60 = $60.
  EXPECT_EQ(cpu.a, 0x60);
  EXPECT_EQ(cpu.c, 1);
}

// ---- Small register operations ----

TEST_F(ArithmeticTest, AbxAddsBUnsignedWithoutFlags) {
  cpu.x = 0x301B;
  cpu.b = 0xFF;
  EXPECT_EQ(run({0x3A}), 3u);
  // B is added unsigned: $301B + $FF = $311A. Sign-extending B would have given $301A instead.
  EXPECT_EQ(cpu.x, 0x311A);
  EXPECT_EQ(cc_pack(), 0);
  cpu.x = 0xFFFF;
  cpu.b = 0x02;
  run({0x3A});
  // The sum wraps at 16 bits: $FFFF + 2 = $0001.
  EXPECT_EQ(cpu.x, 0x0001);
}

struct LeaCase {
  const char* name;
  uint8_t opcode;
  uint8_t post;
  uint16_t x_before;
  // This points into the global cpu, so each case names the register its LEA writes.
  uint16_t* reg;
  uint16_t value;
  int z;
};

TEST_F(ArithmeticTest, LeaSetsZOnlyForXAndY) {
  const std::vector<LeaCase> cases = {
      {"LEAX -1,X to zero", 0x30, 0x1F, 0x0001, &cpu.x, 0x0000, 1},
      {"LEAX 1,X", 0x30, 0x01, 0x0001, &cpu.x, 0x0002, 0},
      {"LEAY ,X to zero", 0x31, 0x84, 0x0000, &cpu.y, 0x0000, 1},
      {"LEAS ,X to zero keeps Z", 0x32, 0x84, 0x0000, &cpu.s, 0x0000, 0},
      {"LEAU ,X to zero keeps Z", 0x33, 0x84, 0x0000, &cpu.u, 0x0000, 0},
      {"LEAX ,X+ leaves X", 0x30, 0x80, 0x1234, &cpu.x, 0x1234, 0},
      {"LEAX ,X++ leaves X", 0x30, 0x81, 0x1234, &cpu.x, 0x1234, 0},
      {"LEAX ,-X", 0x30, 0x82, 0x1234, &cpu.x, 0x1233, 0},
  };
  for (const LeaCase& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = CpuState{};
    cpu.x = c.x_before;
    cpu.s = 0x5555;
    cpu.u = 0x5555;
    run({c.opcode, c.post});
    EXPECT_EQ(*c.reg, c.value);
    EXPECT_EQ(cpu.z, c.z);
  }
}

TEST_F(ArithmeticTest, AndccAndOrccReplaceTheFlags) {
  cc_unpack(0xFF);
  // ANDCC #0 clears every bit of CC, E included; run returns 3 for it.
  EXPECT_EQ(run({0x1C, 0x00}), 3u);
  EXPECT_EQ(cc_pack(), 0x00);  // E included
  run({0x1A, 0x50});
  EXPECT_EQ(cc_pack(), 0x50);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.f, 1);
  cc_unpack(0x0F);
  run({0x1C, 0xFE});  // ANDCC #$FE clears C only, though the result is not zero
  EXPECT_EQ(cc_pack(), 0x0E);
}

}  // namespace
