// The cost of recording the sound: a program playing a tone on the DAC, run
// pass by pass through the whole main loop (field points, sound, the
// headless frontend) with ORVELLE_AUDIO set and without. Reports emulated
// cycles per second of each and what the recording costs; on a busy machine
// run it with --benchmark_repetitions=9 for the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "benchmark_rates.h"
#include "core/machine_config.h"
#include "hardware/sound.h"
#include "hardware/video_display.h"
#include "platform/frontend.h"

namespace {

constexpr uint16_t kProgram = 0x4000;
constexpr int kFieldsPerRound = 50;

// Sets up the DAC with the multiplexer on it and sound enabled, then writes
// $FC and $00 to it in turn every 13 + 8 * 62 cycles: an 880 Hz tone.
std::vector<uint8_t> tone_program() {
  return {
      0x86, 0xFC, 0xB7, 0xFF, 0x20,  //        LDA #$FC, STA $FF20: direction A
      0x86, 0x34, 0xB7, 0xFF, 0x01,  //        LDA #$34, STA $FF01: multiplexer select 1 low
      0xB7, 0xFF, 0x03,              //        STA $FF03: select 2 low
      0xB7, 0xFF, 0x21,              //        STA $FF21: data A
      0x86, 0x3C, 0xB7, 0xFF, 0x23,  //        LDA #$3C, STA $FF23: sound on
      0x4F,                          //        CLRA
      0x88, 0xFC,                    // tone:  EORA #$FC
      0xB7, 0xFF, 0x20,              //        STA $FF20
      0x8E, 0x00, 0x3E,              //        LDX #62
      0x30, 0x1F,                    // wait:  LEAX -1,X
      0x26, 0xFC,                    //        BNE wait
      0x20, 0xF2,                    //        BRA tone
  };
}

std::filesystem::path recording_path() { return std::filesystem::temp_directory_path() / "orvelle_sound_bench.wav"; }

void run_fields(int count) {
  while (count > 0) {
    const uint32_t before = cycle_count;
    main_loop_pass();
    if (cycle_count < before) --count;
  }
}

void run_tone(benchmark::State& state, bool recording) {
  const BenchMachine machine(tone_program(), kProgram);
  text_screen_init();
  display_init(true);
  sound = SoundState{};
  setenv("ORVELLE_FRONTEND", "headless", 1);
  if (recording)
    setenv("ORVELLE_AUDIO", recording_path().c_str(), 1);
  else
    unsetenv("ORVELLE_AUDIO");
  frontend_start();
  uint64_t fields = 0;
  for (auto _ : state) {
    run_fields(kFieldsPerRound);
    fields += kFieldsPerRound;
  }
  frontend_stop();
  std::filesystem::remove(recording_path());
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(fields * options.cycles_per_irq),
                                                  benchmark::Counter::kIsRate);
}

void BM_ToneRecorded(benchmark::State& state) { run_tone(state, true); }
void BM_ToneNotRecorded(benchmark::State& state) { run_tone(state, false); }

BENCHMARK(BM_ToneRecorded);
BENCHMARK(BM_ToneNotRecorded);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const auto ratio = reporter.ratio("BM_ToneRecorded", "BM_ToneNotRecorded"))
    std::printf("recording the sound costs %.1f%% of the unpaced speed\n", 100.0 * (1.0 - *ratio));
  benchmark::Shutdown();
  return 0;
}
