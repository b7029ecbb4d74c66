// A Dragon 32 with a program in memory, run the way the main loop runs
// instructions with tracing off, for the benchmarks.
#pragma once
#include <cstdint>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"

struct BenchMachine {
  BenchMachine(const std::vector<uint8_t>& program, uint16_t origin) {
    bus = BusState{};
    bus.address_space = new uint8_t[kAddressSpaceSize]();
    bus.architecture = Architecture::Dragon32;
    trace_on = false;
    for (size_t i = 0; i < program.size(); ++i) bus.address_space[origin + i] = program[i];
    cpu = CpuState{};
    decode_state = DecodeState{};
    cpu.s = 0x7F00;
    cpu.pc = origin;
  }
  ~BenchMachine() {
    delete[] bus.address_space;
    bus = BusState{};
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;
};

// Runs count instructions; returns the cycles they took.
inline uint64_t run_instructions(int count) {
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
