// A Dragon 32 with a program in memory, run through cpu_fetch_opcode and
// cpu_execute as the main loop's full pass runs instructions, with tracing
// off, for the benchmarks. (The main loop's back-to-back run compiles the
// same rows into itself; bench/whole_run_bench measures that.)
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "core/machine.h"

struct BenchMachine {
  BenchMachine(const std::vector<uint8_t>& program, uint16_t origin) {
    machine = Machine{};
    bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
    for (size_t i = 0; i < program.size(); ++i) bus.address_space[origin + i] = program[i];
    cpu.s = 0x7F00;
    cpu.pc = origin;
  }
  ~BenchMachine() { machine = Machine{}; }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;
};

// Runs count instructions; returns the cycles they took.
inline uint64_t run_instructions(int count) {
  bus_refresh_pages();
  cycle_count = 0;
  for (int i = 0; i < count; ++i) {
    cpu_fetch_opcode();
    cpu_execute();
    cycle_count += decode_state.cycles;
  }
  const uint64_t cycles = cycle_count;
  cycle_count = 0;
  return cycles;
}
