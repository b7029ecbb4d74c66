// The cost of the machine's own picture: drawing one picture in each kind of
// screen, and a sixtieth of a second of emulated time at the real machine's
// speed with and without a picture at its end. Prints what the window's 60
// pictures a second take of one core at 100 % speed. On a busy machine run it
// with --benchmark_repetitions=9 for the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "core/memory_map.h"
#include "hardware/vdg_picture.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kProgram = 0x4000;
constexpr double kRealMachineHz = 890000.0;
constexpr int kPicturesPerSecond = 60;
constexpr uint64_t kCyclesPerPicture = static_cast<uint64_t>(kRealMachineHz / kPicturesPerSecond);

// Fills $0600-$1DFF with A, then again with A + 1, for ever.
const std::vector<uint8_t> kFillProgram = {
    0x8E, 0x06, 0x00,  // start: LDX #$0600
    0xA7, 0x80,        // loop:  STA ,X+
    0x8C, 0x1E, 0x00,  //        CMPX #$1E00
    0x26, 0xF9,        //        BNE loop
    0x4C,              //        INCA
    0x20, 0xF3,        //        BRA start
};

struct Screen {
  uint8_t sam_mode;
  uint8_t vdg;
  ArtifactSetting artifacts;
};
// By the benchmark's argument: text, CG3, RG6, RG6 with artifact colours.
constexpr Screen kScreens[] = {
    {0, 0x00, ArtifactSetting::Off},
    {4, 0xC0, ArtifactSetting::Off},
    {6, 0xF0, ArtifactSetting::Off},
    {6, 0xF8, ArtifactSetting::BlueFirst},
};

void show(const Screen& screen) {
  sam.sam_video_mode = screen.sam_mode;
  sam.display_base = 0x0600;
  bus.address_space[kPia1DataB] = screen.vdg;
  bus.architecture = Architecture::TandyCoCo;
  for (uint16_t addr = 0x0600; addr < 0x1E00; ++addr) bus.address_space[addr] = static_cast<uint8_t>(addr * 7);
}

void BM_Picture(benchmark::State& state) {
  const BenchMachine bench_machine(kFillProgram, kProgram);
  const Screen& screen = kScreens[state.range(0)];
  show(screen);
  const auto picture = std::make_unique<MachinePicture>();
  for (auto _ : state) {
    draw_vdg_picture(vdg_view_of_machine(screen.artifacts), *picture);
    benchmark::DoNotOptimize(picture->pixels[100][100]);
  }
}

// A sixtieth of a second of the machine storing into its screen, with the
// picture drawn at its end or not.
void run_sixtieths(benchmark::State& state, bool with_picture) {
  const BenchMachine bench_machine(kFillProgram, kProgram);
  show(kScreens[3]);
  const auto picture = std::make_unique<MachinePicture>();
  for (auto _ : state) {
    uint64_t cycles = 0;
    while (cycles < kCyclesPerPicture) cycles += run_instructions(100);
    if (with_picture) draw_vdg_picture(vdg_view_of_machine(ArtifactSetting::BlueFirst), *picture);
    benchmark::DoNotOptimize(picture->pixels[100][100]);
  }
}
void BM_SixtiethWithPicture(benchmark::State& state) { run_sixtieths(state, true); }
void BM_SixtiethWithoutPicture(benchmark::State& state) { run_sixtieths(state, false); }

BENCHMARK(BM_Picture)->DenseRange(0, 3);
BENCHMARK(BM_SixtiethWithPicture);
BENCHMARK(BM_SixtiethWithoutPicture);

// Keeps each run's processor time (the median when repeated) for the
// summary: on a machine shared with other work the wall time says little.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median)
        seconds[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.GetAdjustedCPUTime() / 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The share of one core taken by doing something 60 times a second.
double core_percent(double seconds) { return 100.0 * seconds * kPicturesPerSecond; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter's times are in the default unit, nanoseconds.
  const char* names[] = {"text", "CG3", "RG6", "RG6 with artifact colours"};
  for (int k = 0; k < 4; ++k) {
    const auto found = reporter.seconds.find("BM_Picture/" + std::to_string(k));
    if (found != reporter.seconds.end())
      std::printf("%s: %.1f us a picture, %.2f%% of one core at 60 a second\n", names[k], found->second * 1e6,
                  core_percent(found->second));
  }
  const auto with = reporter.seconds.find("BM_SixtiethWithPicture");
  const auto without = reporter.seconds.find("BM_SixtiethWithoutPicture");
  if (with != reporter.seconds.end() && without != reporter.seconds.end())
    std::printf("at 100%% speed the emulation takes %.2f%% of one core without pictures, %.2f%% with 60 a second\n",
                core_percent(without->second), core_percent(with->second));
  benchmark::Shutdown();
  return 0;
}
