// The cost of drawing: a loop storing bytes through the shown RG6 graphics
// screen, against the same loop storing into RAM outside it, run the way the
// main loop runs instructions with tracing off. Every pass stores a new value,
// so every store inside the screen is drawn. Reports emulated cycles per
// second of each and the ratio of the two; on a busy machine run it with
// --benchmark_repetitions=9 for the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "benchmark_rates.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "platform/console.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kProgram = 0x4000;

// Fills first..end-1 with A, then again with A + 1, for ever.
std::vector<uint8_t> fill_program(uint16_t first, uint16_t end) {
  return {
      0x8E, uint8_t(first >> 8), uint8_t(first),  // start: LDX #first
      0xA7, 0x80,                                 // loop:  STA ,X+
      0x8C, uint8_t(end >> 8), uint8_t(end),      //        CMPX #end
      0x26, 0xF9,                                 //        BNE loop
      0x4C,                                       //        INCA
      0x20, 0xF3,                                 //        BRA start
  };
}

// RG6 at $0600-$1DFF, as a program shows its graphics screen.
void show_graphics_screen() {
  display = DisplayState{};
  sam = SamState{};
  sam.sam_video_mode = 6;
  sam.display_base = 0x0600;
  bus.address_space[0xFF22] = 0xF0;
  text_screen_init();
  display_init(true);
}

void run_fill(benchmark::State& state, uint16_t first, uint16_t end) {
  const BenchMachine bench_machine(fill_program(first, end), kProgram);
  show_graphics_screen();
  constexpr int kInstructionsPerRound = 100000;
  uint64_t cycles = 0;
  for (auto _ : state) cycles += run_instructions(kInstructionsPerRound);
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

// The 6144 bytes of the shown screen.
void BM_FillGraphicsScreen(benchmark::State& state) { run_fill(state, 0x0600, 0x1E00); }
// As many bytes of RAM that nothing shows.
void BM_FillPlainRam(benchmark::State& state) { run_fill(state, 0x2000, 0x3800); }

BENCHMARK(BM_FillGraphicsScreen);
BENCHMARK(BM_FillPlainRam);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const auto ratio = reporter.ratio("BM_FillGraphicsScreen", "BM_FillPlainRam"))
    std::printf("graphics screen fill at %.0f%% of the speed of the plain RAM fill\n", 100.0 * *ratio);
  benchmark::Shutdown();
  return 0;
}
