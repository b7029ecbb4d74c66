// Whole headless runs of small ROM programs that make sound, recorded with
// ORVELLE_AUDIO: what the WAV file holds, and that it is whole however the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/fatal_error.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "hardware/keyboard.h"
#include "hardware/sound.h"
#include "hardware/sound_roms.h"
#include "media/dgn_loader.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace {

constexpr int kStepAmplitude = 200;  // of one DAC step in the recording

class SoundProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = Machine{};
    bios_set_equipment(1, 1, true);
    keyboard_port_reset();
    frontend_stop();
    setenv("ORVELLE_FRONTEND", "headless", 1);
    setenv("ORVELLE_AUDIO", "sound.wav", 1);
  }
  void TearDown() override {
    frontend_stop();
    for (const char* name : {"ORVELLE_FRONTEND", "ORVELLE_AUDIO", "ORVELLE_FIELDS"}) unsetenv(name);
    machine = Machine{};
  }

  // Starts the machine on the program as its ROM; false if start-up ended the run.
  bool start(const MiniAssembler& program) {
    write_file("dragrom.dgn", rom_file(program));
    char name[] = "orvelle";
    char* argv[] = {name};
    try {
      startup(1, argv);
    } catch (const ProgramExit&) {
      return false;
    }
    return true;
  }

  static void run_fields(int count) {
    while (count > 0) {
      const uint32_t before = cycle_count;
      main_loop_pass();
      if (cycle_count < before) --count;
    }
  }

  // Runs until the key script's safety stop presses F10; the exit status.
  int run_until_f10(const MiniAssembler& program, int fields) {
    setenv("ORVELLE_FIELDS", std::to_string(fields).c_str(), 1);
    ExitTrap trap;
    testing::internal::CaptureStdout();
    int status = -1;
    try {
      if (start(program)) main_loop();
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    testing::internal::GetCapturedStdout();
    return status;
  }

  // The recording, checked whole.
  static std::vector<int16_t> recorded() {
    const WavFile wav = read_wav("sound.wav");
    EXPECT_EQ(wav.problem, "");
    EXPECT_EQ(wav.sample_rate, 44100u);
    return wav.samples;
  }

  ScratchDirectory scratch;
};

TEST_F(SoundProgramTest, ASingleBitSquareWaveHasTheFrequencyOfItsLoop) {
  const uint16_t counts[] = {10, 100, 1000};
  for (uint16_t count : counts) {
    const double expected = kCyclesPerSecond / (2.0 * (13 + 8 * count));
    SCOPED_TRACE(expected);
    ASSERT_EQ(run_until_f10(single_bit_square(count), 100), 0);
    const std::vector<int16_t> samples = recorded();
    ASSERT_GT(samples.size(), 44100u);
    EXPECT_NEAR(tone_frequency(samples, 44100, 4410), expected, expected * 0.01);
    TearDown();
    SetUp();
  }
}

// The DAC reaches the speaker only while the multiplexer selects it and the
// sound output is on; the single bit is heard whatever the multiplexer does.
// Heard together, the tones give the DAC's frequency, the single bit alone three times it.
TEST_F(SoundProgramTest, TheDacIsSilentUnlessSelectedAndOnWhileTheSingleBitSounds) {
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> after_set_up;
    bool dac_heard;
  };
  const Case cases[] = {
      {"both heard", {}, true},
      {"sound off: CB2 of PIA 1 low", {0x86, 0x34, 0xB7, 0xFF, 0x23}, false},        // LDA #$34, STA $FF23
      {"multiplexer elsewhere: CA2 of PIA 0 high", {0x86, 0x3C, 0xB7, 0xFF, 0x01}, false},  // LDA #$3C, STA $FF01
  };
  const uint16_t count = 100;
  const double iteration = 3 * (10 + 8 * count) + 10;  // cycles: three single-bit toggles, one DAC toggle
  const double dac_frequency = kCyclesPerSecond / (2 * iteration);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run_until_f10(single_bit_over_dac(count, c.after_set_up), 100), 0);
    const double expected = c.dac_heard ? dac_frequency : 3 * dac_frequency;
    EXPECT_NEAR(tone_frequency(recorded(), 44100, 4410), expected, expected * 0.01);
    TearDown();
    SetUp();
  }
}

// Level changes are found as rises and falls between neighbouring samples;
// a change shared by two samples counts once, with both parts.
struct LevelStep {
  size_t at;
  int size;
};

std::vector<LevelStep> level_steps(const std::vector<int16_t>& samples, int threshold) {
  std::vector<LevelStep> steps;
  for (size_t k = 2; k + 1 < samples.size(); ++k) {
    const int rise = samples[k] - samples[k - 1];
    if (std::abs(rise) < threshold) continue;
    if (!steps.empty() && steps.back().at == k - 1 && (rise > 0) == (steps.back().size > 0)) continue;
    steps.push_back({k, samples[k + 1] - samples[k - 2]});
  }
  return steps;
}

TEST_F(SoundProgramTest, ARampOnTheDacGivesItsSixtyFourLevelsInOrder) {
  ASSERT_EQ(run_until_f10(dac_ramp(50), 20), 0);
  const std::vector<LevelStep> steps = level_steps(recorded(), kStepAmplitude / 3);
  // From the first fall back to level 0: 63 rises of one step, then the fall again.
  size_t first_fall = 0;
  while (first_fall < steps.size() && steps[first_fall].size > -10 * kStepAmplitude) ++first_fall;
  ASSERT_LT(first_fall + 64, steps.size());
  for (size_t k = 1; k <= 63; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(steps[first_fall + k].size, kStepAmplitude, kStepAmplitude / 5);
  }
  EXPECT_NEAR(steps[first_fall + 64].size, -63 * kStepAmplitude, 3 * kStepAmplitude);
}

// Until the run ends the named file keeps what it held and the samples go to
// a temporary file beside it; the end, here a fatal error, puts the whole file in its place.
TEST_F(SoundProgramTest, TheRecordingReplacesAnEarlierFileOnlyWhenWhole) {
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  write_file("sound.wav", earlier);
  ExitTrap trap;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(start(single_bit_square(100)));
  run_fields(25);
  EXPECT_EQ(read_file("sound.wav"), earlier);
  EXPECT_TRUE(std::filesystem::exists("sound.wav.tmp"));
  EXPECT_THROW(fatal_error("Something Went Wrong", false), ProgramExit);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(std::filesystem::exists("sound.wav.tmp"));
  EXPECT_NEAR(static_cast<double>(recorded().size()), 25.0 * 17800 * 44100 / kCyclesPerSecond, 20);
}

TEST_F(SoundProgramTest, F10PutsTheWholeRecordingInPlace) {
  write_file("sound.wav", {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  ASSERT_EQ(run_until_f10(single_bit_square(100), 10), 0);
  EXPECT_FALSE(std::filesystem::exists("sound.wav.tmp"));
  EXPECT_GT(recorded().size(), 10 * 877u);
}

}  // namespace
