// The PC's sound output: the WAV recording and the sink a frontend plays through.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/wav_recording.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace {

const std::vector<uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

class WavRecordingTest : public ::testing::Test {
 protected:
  void TearDown() override { wav_recording_finish(); }
  ScratchDirectory scratch;
};

TEST_F(WavRecordingTest, TheFileTakesTheEarlierOnesPlaceOnlyWhenFinished) {
  write_file("sound.wav", kEarlier);
  std::string error;
  ASSERT_TRUE(wav_recording_start("sound.wav", 44100, error)) << error;
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234};
  wav_recording_add(samples.data(), samples.size());
  wav_recording_add(samples.data(), 2);
  EXPECT_EQ(read_file("sound.wav"), kEarlier);
  EXPECT_TRUE(std::filesystem::exists("sound.wav.tmp"));

  wav_recording_finish();
  EXPECT_FALSE(wav_recording_active());
  EXPECT_FALSE(std::filesystem::exists("sound.wav.tmp"));
  const WavFile wav = read_wav("sound.wav");
  EXPECT_EQ(wav.problem, "");
  EXPECT_EQ(wav.sample_rate, 44100u);
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{0, 1, -1, 32767, -32768, 0x1234, 0, 1}));
}

TEST_F(WavRecordingTest, ARecordingOfNothingIsAnEmptyWavFile) {
  std::string error;
  ASSERT_TRUE(wav_recording_start("quiet.wav", 48000, error));
  wav_recording_finish();
  const WavFile wav = read_wav("quiet.wav");
  EXPECT_EQ(wav.problem, "");
  EXPECT_EQ(wav.sample_rate, 48000u);
  EXPECT_TRUE(wav.samples.empty());
}

TEST_F(WavRecordingTest, APlaceThatCannotBeWrittenIsRefusedWithTheReason) {
  std::filesystem::create_directory("folder");
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"", "no file name is given"},
      {"folder", "\"folder\" is a directory"},
      {"missing/sound.wav", "cannot write \"missing/sound.wav.tmp\" (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(wav_recording_start(c.path, 44100, error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(wav_recording_active());
  }
}

TEST_F(WavRecordingTest, AFailedWriteAbandonsTheRecordingAndKeepsTheEarlierFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  write_file("sound.wav", kEarlier);
  std::filesystem::create_symlink("/dev/full", "sound.wav.tmp");  // a disk that is full
  std::string error;
  ASSERT_TRUE(wav_recording_start("sound.wav", 44100, error)) << error;
  const std::vector<int16_t> field(100000, 7);
  testing::internal::CaptureStderr();
  wav_recording_add(field.data(), field.size());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ORVELLE_AUDIO: writing \"sound.wav.tmp\" failed (No space left on device); nothing is recorded in "
            "\"sound.wav\"\n");
  EXPECT_FALSE(wav_recording_active());
  wav_recording_add(field.data(), field.size());
  wav_recording_finish();
  EXPECT_EQ(read_file("sound.wav"), kEarlier);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("sound.wav.tmp")));
}

TEST_F(WavRecordingTest, ARecordingThatCannotTakeItsPlaceStaysInTheTemporaryFile) {
  std::string error;
  ASSERT_TRUE(wav_recording_start("late.wav", 44100, error));
  const int16_t sample = 5;
  wav_recording_add(&sample, 1);
  std::filesystem::create_directories("late.wav/inside");  // made while the machine ran
  testing::internal::CaptureStderr();
  wav_recording_finish();
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("ORVELLE_AUDIO: cannot put the recording in place of \"late.wav\" (", 0), 0u) << message;
  EXPECT_NE(message.find("; it is left in \"late.wav.tmp\"\n"), std::string::npos) << message;
  const WavFile wav = read_wav("late.wav.tmp");
  EXPECT_EQ(wav.problem, "");
  EXPECT_EQ(wav.samples, std::vector<int16_t>{5});
}

// A sink of the test's own that takes the samples, or has no device.
struct TestSink {
  bool has_device = true;
  bool open = false;
  std::vector<int16_t> played;
};
TestSink test_sink;
bool open_test_sink() { return test_sink.open = test_sink.has_device; }
void play_test_sink(const int16_t* samples, size_t count) { test_sink.played.insert(test_sink.played.end(), samples, samples + count); }
void close_test_sink() { test_sink.open = false; }
constexpr AudioSink kTestSink = {open_test_sink, play_test_sink, close_test_sink};

class AudioOutputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    audio_stop();
    unsetenv("ORVELLE_AUDIO");
    test_sink = TestSink{};
  }
  ScratchDirectory scratch;
};

TEST_F(AudioOutputTest, SamplesGoToTheSinkAndTheRecordingThatThereAre) {
  struct Case {
    const char* name;
    const AudioSink* sink;
    bool has_device;
    const char* recording;
    bool wanted;
    bool played;
  } cases[] = {
      {"nothing", nullptr, true, nullptr, false, false},
      {"a sink", &kTestSink, true, nullptr, true, true},
      {"a sink without a device", &kTestSink, false, nullptr, false, false},
      {"a recording", nullptr, true, "a.wav", true, false},
      {"both", &kTestSink, true, "b.wav", true, true},
  };
  const std::vector<int16_t> samples = {3, -3, 9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_sink = TestSink{};
    test_sink.has_device = c.has_device;
    if (c.recording)
      setenv("ORVELLE_AUDIO", c.recording, 1);
    else
      unsetenv("ORVELLE_AUDIO");
    testing::internal::CaptureStderr();
    audio_start(c.sink);
    EXPECT_EQ(pc_audio_wanted(), c.wanted);
    pc_audio_play(samples.data(), samples.size());
    audio_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no device is no news";
    EXPECT_FALSE(test_sink.open);
    EXPECT_EQ(test_sink.played, c.played ? samples : std::vector<int16_t>{});
    if (c.recording) {
      EXPECT_EQ(read_wav(c.recording).samples, samples);
    }
  }
}

TEST_F(AudioOutputTest, ARecordingThatCannotStartIsReportedOnce) {
  setenv("ORVELLE_AUDIO", "missing/sound.wav", 1);
  testing::internal::CaptureStderr();
  audio_start(nullptr);
  const int16_t sample = 1;
  for (int field = 0; field < 3; ++field) pc_audio_play(&sample, 1);
  audio_stop();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ORVELLE_AUDIO: cannot write \"missing/sound.wav.tmp\" (No such file or directory); no sound is recorded\n");
  EXPECT_FALSE(pc_audio_wanted());
}

}  // namespace
