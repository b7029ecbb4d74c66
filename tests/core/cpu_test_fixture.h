// A machine with freshly allocated memory and a zeroed processor for the
// processor and bus tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_operations.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "hardware/video_display.h"
#include "core/machine.h"
#include "support/fresh_machine.h"

class MachineTest : public ::testing::Test {
 public:
  static constexpr uint16_t kProgram = 0x1000;

 protected:
  void SetUp() override {
    fresh_machine();
  }

  void TearDown() override { machine = Machine{}; }

  // Stores bytes straight into memory, wrapping at 16 bits.
  void load(uint16_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      bus.address_space[addr] = byte;
      addr = static_cast<uint16_t>(addr + 1);
    }
  }

  void poke_word(uint16_t addr, uint16_t value) { load(addr, {uint8_t(value >> 8), uint8_t(value)}); }
  uint16_t peek_word(uint16_t addr) const {
    return static_cast<uint16_t>(bus.address_space[addr] << 8 | bus.address_space[uint16_t(addr + 1)]);
  }

  // Runs one instruction at pc the way the main loop does; returns its cycles.
  uint32_t step() {
    cpu_fetch_opcode();
    cpu_execute();
    return decode_state.cycles;
  }

  // Places an instruction at addr, points pc at it and runs it.
  uint32_t run(std::initializer_list<uint8_t> bytes, uint16_t addr = kProgram) {
    load(addr, bytes);
    cpu.pc = addr;
    return step();
  }
};
