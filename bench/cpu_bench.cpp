// Emulated MC6809 speed: a tight loop of loads, stores, arithmetic, indexed
// and direct operands, branches and a subroutine call, run the way the main
// loop runs instructions. Reports emulated cycles and instructions per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_operations.h"
#include "core/main_loop.h"
#include "hardware/video_display.h"

namespace {

// The loop, position-independent; the subroutine follows it.
std::vector<uint8_t> loop_program() {
  return {
      0x8E, 0x20, 0x00,  // start: LDX #$2000
      0xC6, 0x40,        //        LDB #$40
      0x10, 0x8E, 0x00, 0x00,  //  LDY #0
      0xA6, 0x80,        // loop:  LDA ,X+
      0x8B, 0x03,        //        ADDA #3
      0xA7, 0x1F,        //        STA -1,X
      0x98, 0x50,        //        EORA <$50
      0xB7, 0x30, 0x00,  //        STA $3000
      0x31, 0x21,        //        LEAY 1,Y
      0x8D, 0x05,        //        BSR sub
      0x5A,              //        DECB
      0x26, 0xEE,        //        BNE loop
      0x20, 0xE3,        //        BRA start
      0x8C, 0x20, 0x40,  // sub:   CMPX #$2040
      0x34, 0x06,        //        PSHS A,B
      0x35, 0x06,        //        PULS A,B
      0x39,              //        RTS
  };
}

struct BenchMachine {
  explicit BenchMachine(uint16_t origin) {
    bus = BusState{};
    bus.address_space = new uint8_t[kAddressSpaceSize]();
    bus.architecture = Architecture::Dragon32;
    display.display_start = 0x0400;
    display.display_end = 0x05FF;
    trace_on = false;
    const std::vector<uint8_t> program = loop_program();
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
};

void run_loop(benchmark::State& state, uint16_t origin) {
  BenchMachine machine(origin);
  constexpr int kInstructionsPerRound = 100000;
  uint64_t cycles = 0;
  uint64_t instructions = 0;
  for (auto _ : state) {
    for (int i = 0; i < kInstructionsPerRound; ++i) {
      cpu_fetch_opcode();
      cpu_execute();
      cycle_count += decode_state.cycles;
    }
    cycles += cycle_count;
    cycle_count = 0;
    instructions += kInstructionsPerRound;
  }
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
  state.counters["cycles/instruction"] = static_cast<double>(cycles) / static_cast<double>(instructions);
}

// The program in RAM, as a loaded machine-code program runs.
void BM_LoopInRam(benchmark::State& state) { run_loop(state, 0x1000); }
// The same program in the ROM area, as the ROM's own code runs (every fetch takes the full bus path).
void BM_LoopInRom(benchmark::State& state) { run_loop(state, 0x8000); }

BENCHMARK(BM_LoopInRam);
BENCHMARK(BM_LoopInRom);

}  // namespace

BENCHMARK_MAIN();
