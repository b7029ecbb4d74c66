// The emulator in its window on a virtual X display, at the real machine's
// speed, playing a tone: the recording ORVELLE_AUDIO makes holds the tone for
// the time the window ran, and the audio device (SDL's disk driver, which
// writes what it is given to a file) is given the tone as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hardware/sound_roms.h"
#include "platform/sdl_frontend.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace {

// The test program sits in <build>/tests, the emulator in <build>.
std::filesystem::path emulator_path() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "orvelle";
}

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The tone's frequency from the commonest distance between zero crossings,
// which gaps in what a device was given do not move.
double typical_frequency(const std::vector<int16_t>& samples, double sample_rate) {
  const std::vector<size_t> crossings = zero_crossings(samples);
  if (crossings.size() < 3) return 0;
  std::vector<size_t> gaps;
  for (size_t k = 1; k < crossings.size(); ++k) gaps.push_back(crossings[k] - crossings[k - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return sample_rate / (2.0 * gaps[gaps.size() / 2]);
}

std::vector<int16_t> raw_samples(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  std::vector<int16_t> samples;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) samples.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
  return samples;
}

TEST(SoundWindow, TheWindowPlaysAndRecordsTheToneAtTheMachinesSpeed) {
  if (!have_program("xvfb-run") || !have_program("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  if (!std::filesystem::exists(emulator_path())) GTEST_SKIP() << emulator_path() << " is not built";
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  ScratchDirectory scratch;
  constexpr uint16_t kDelay = 125;
  const double expected = kCyclesPerSecond / (2.0 * (13 + 8 * kDelay));  // about 442 Hz
  write_file("dragrom.dgn", rom_file(single_bit_square(kDelay)));
  std::ofstream script("session.sh");
  script << "unset ORVELLE_KEYS ORVELLE_FIELDS ORVELLE_SPEED\n"
         << "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"  // the X libraries' own
         << "ORVELLE_FRONTEND=sdl ORVELLE_AUDIO=window.wav SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=device.raw '"
         << emulator_path().string() << "' > out.txt 2> err.txt &\n"
         << "emulator=$!\n"
         << "window=$(timeout 20 xdotool search --sync --name '^Orvelle$' | head -n 1)\n"
         << "xdotool mousemove --window \"$window\" 100 100\n"
         << "sleep 2\n"
         << "xdotool keydown F10; sleep 0.2; xdotool keyup F10\n"
         << "for tick in $(seq 50); do kill -0 $emulator 2>/dev/null || break; sleep 0.2; done\n"
         << "kill -9 $emulator 2>/dev/null\n"
         << "wait $emulator || true\n";
  script.close();
  ASSERT_EQ(std::system("timeout 90 xvfb-run -a sh session.sh > /dev/null 2>&1"), 0);
  const std::vector<uint8_t> out = read_file("out.txt");
  ASSERT_EQ(std::string(out.begin(), out.end()).rfind("ORVELLE <DEBUG>: Break @ ", 0), 0u) << "F10 ended the run";

  const WavFile wav = read_wav("window.wav");
  ASSERT_EQ(wav.problem, "");
  const double seconds = static_cast<double>(wav.samples.size()) / wav.sample_rate;
  EXPECT_GT(seconds, 1.5) << "at least the two seconds before F10, less the window's start";
  EXPECT_LT(seconds, 10.0) << "emulated time ran at the real machine's pace";
  EXPECT_NEAR(tone_frequency(wav.samples, wav.sample_rate, 4410), expected, expected * 0.01);

  // The device is given the samples stretched by at most 2 % to keep its queue short.
  const std::vector<int16_t> device = raw_samples("device.raw");
  EXPECT_GT(device.size(), 44100u);
  EXPECT_NEAR(typical_frequency(device, 44100), expected, expected * 0.03);
}

}  // namespace
