// One instruction run back to back by the field loop against the same
// instruction run by the traced pass, from random processor states: every
// opcode, every page-2 and page-3 opcode, every TFR and EXG post-byte and
// every indexed post-byte of a few indexed instructions must leave the same
// registers, flags, cycles, memory and the addresses the monitor runs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "core/machine.h"
#include "support/fresh_machine.h"
#include "trace_window_fixture.h"

namespace {

constexpr uint16_t kInstruction = 0x4000;
constexpr int kStatesPerCase = 3;

struct Outcome {
  CpuState cpu;
  uint32_t cycles = 0;
  uint16_t return_addr = 0;
  uint16_t next_pc = 0;
  bool waits_for_interrupt = false;  // left set, a CWAI or SYNC would not have ended its field
  std::vector<uint8_t> memory;
};

// Random RAM and ROM below the I/O page, the same for every run.
const std::vector<uint8_t>& random_memory() {
  static const std::vector<uint8_t> memory = [] {
    std::vector<uint8_t> bytes(kIoPage);
    std::mt19937 random(1809);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }();
  return memory;
}

// Registers anywhere in RAM, so that stacks and index registers address
// memory rather than the I/O page.
CpuState random_state(std::mt19937& random) {
  const auto ram_word = [&random] { return static_cast<uint16_t>(random() & 0x7FFF); };
  CpuState state;
  state.s = ram_word();
  state.u = ram_word();
  state.x = ram_word();
  state.y = ram_word();
  state.d = static_cast<uint16_t>(random());
  state.dp = static_cast<uint8_t>(random() & 0x7F);
  cc_unpack(static_cast<uint8_t>(random()));  // through the machine's own packing
  state.c = cpu.c, state.v = cpu.v, state.z = cpu.z, state.n = cpu.n;
  state.i = cpu.i, state.h = cpu.h, state.f = cpu.f, state.e = cpu.e;
  return state;
}

// The instruction's bytes with random operand bytes after them; an operand's
// first byte stays below $FF so that extended addresses miss the I/O page.
std::vector<uint8_t> with_operands(std::vector<uint8_t> bytes, std::mt19937& random) {
  while (bytes.size() < 5) bytes.push_back(static_cast<uint8_t>(random() % 0xFF));
  return bytes;
}

class FieldRunDifferentialTest : public TraceWindowTest {
 protected:
  // Runs the instruction from the state as the last of a field, so that
  // exactly one instruction runs whichever way it goes.
  static Outcome run_once(const std::vector<uint8_t>& bytes, const CpuState& state, bool traced) {
    fresh_machine();
    std::copy(random_memory().begin(), random_memory().end(), bus.address_space.get());
    std::copy(bytes.begin(), bytes.end(), bus.address_space.get() + kInstruction);
    cpu = state;
    cpu.pc = kInstruction;
    cycle_count = options.cycles_per_irq - 1;
    trace_on = traced;
    if (traced) {
      main_loop_pass();
    } else {
      main_loop_field();
    }
    Outcome outcome;
    outcome.cpu = cpu;
    outcome.cycles = decode_state.cycles;
    outcome.return_addr = decode_state.return_addr;
    outcome.next_pc = decode_state.next_pc;
    outcome.waits_for_interrupt = decode_state.waits_for_interrupt;
    outcome.memory.assign(bus.address_space.get(), bus.address_space.get() + kAddressSpaceSize);
    return outcome;
  }

  static void expect_same_both_ways(const std::vector<uint8_t>& instruction, uint32_t seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < kStatesPerCase; ++round) {
      const std::vector<uint8_t> bytes = with_operands(instruction, random);
      const CpuState state = random_state(random);
      const Outcome traced = run_once(bytes, state, true);
      const Outcome back_to_back = run_once(bytes, state, false);
      SCOPED_TRACE(::testing::Message() << "bytes " << std::hex << int(bytes[0]) << ' ' << int(bytes[1]) << ' '
                                        << int(bytes[2]) << ' ' << int(bytes[3]) << " round " << round);
      const CpuState& a = traced.cpu;
      const CpuState& b = back_to_back.cpu;
      EXPECT_EQ(a.pc, b.pc);
      EXPECT_EQ(a.s, b.s);
      EXPECT_EQ(a.u, b.u);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.d, b.d);
      EXPECT_EQ(a.dp, b.dp);
      const uint8_t flags_a[8] = {a.c, a.v, a.z, a.n, a.i, a.h, a.f, a.e};
      const uint8_t flags_b[8] = {b.c, b.v, b.z, b.n, b.i, b.h, b.f, b.e};
      EXPECT_TRUE(std::equal(flags_a, flags_a + 8, flags_b)) << "flags (C V Z N I H F E)";
      EXPECT_EQ(traced.cycles, back_to_back.cycles);
      EXPECT_EQ(traced.return_addr, back_to_back.return_addr);
      EXPECT_EQ(traced.next_pc, back_to_back.next_pc);
      EXPECT_EQ(traced.waits_for_interrupt, back_to_back.waits_for_interrupt);
      const auto differ = std::mismatch(traced.memory.begin(), traced.memory.end(), back_to_back.memory.begin());
      EXPECT_TRUE(differ.first == traced.memory.end())
          << "memory differs at $" << std::hex << (differ.first - traced.memory.begin());
    }
  }
};

TEST_F(FieldRunDifferentialTest, EveryOpcodeWithAndWithoutAPagePrefix) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    const uint8_t op = static_cast<uint8_t>(opcode);
    expect_same_both_ways({op}, opcode);
    expect_same_both_ways({0x10, op}, 0x1000 + opcode);
    expect_same_both_ways({0x11, op}, 0x1100 + opcode);
  }
}

TEST_F(FieldRunDifferentialTest, EveryTransferAndExchangePostByte) {
  for (int post = 0; post < 256; ++post) {
    const uint8_t byte = static_cast<uint8_t>(post);
    expect_same_both_ways({0x1F, byte}, 0x1F00 + post);  // TFR
    expect_same_both_ways({0x1E, byte}, 0x1E00 + post);  // EXG
  }
}

TEST_F(FieldRunDifferentialTest, EveryIndexedPostByte) {
  // LDA, STA, LEAX, LEAS, INC, JSR, LDD, JMP, and LDY behind the page-2 prefix.
  const std::vector<std::vector<uint8_t>> opcodes = {{0xA6}, {0xA7}, {0x30}, {0x32}, {0x6C},
                                                     {0xAD}, {0xEC}, {0x6E}, {0x10, 0xAE}};
  for (const std::vector<uint8_t>& opcode : opcodes) {
    for (int post = 0; post < 256; ++post) {
      std::vector<uint8_t> bytes = opcode;
      bytes.push_back(static_cast<uint8_t>(post));
      expect_same_both_ways(bytes, static_cast<uint32_t>(opcode.back() << 8 | post));
    }
  }
}

}  // namespace
