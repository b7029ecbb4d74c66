// Emulated MC6809 speed: a tight loop of loads, stores, arithmetic, indexed
// and direct operands, branches and a subroutine call, run through
// cpu_execute's rows. Reports emulated cycles and instructions per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_machine.h"
#include "hardware/video_display.h"
#include "core/machine.h"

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

void run_loop(benchmark::State& state, uint16_t origin) {
  const BenchMachine bench_machine(loop_program(), origin);
  display.display_start = 0x0400;  // the text screen is shown, as usual
  display.display_end = 0x05FF;
  constexpr int kInstructionsPerRound = 100000;
  uint64_t cycles = 0;
  uint64_t instructions = 0;
  for (auto _ : state) {
    cycles += run_instructions(kInstructionsPerRound);
    instructions += kInstructionsPerRound;
  }
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
  state.counters["cycles/instruction"] = static_cast<double>(cycles) / static_cast<double>(instructions);
}

// The program in RAM, as a loaded machine-code program runs.
void BM_LoopInRam(benchmark::State& state) { run_loop(state, 0x1000); }
// The same program in the ROM area, as the ROM's own code runs.
void BM_LoopInRom(benchmark::State& state) { run_loop(state, 0x8000); }

BENCHMARK(BM_LoopInRam);
BENCHMARK(BM_LoopInRom);

}  // namespace

BENCHMARK_MAIN();
