// The window's audio sink on SDL's dummy audio driver, which takes the
// queued samples at about the pace of a real device, and when the window
// frontend plays sound at all.
#include "platform/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontend.h"
#include "platform/sdl_frontend.h"

namespace {

// Sets environment variables for the life of the object, and puts back what was there.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, const char*>> settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One field of a 1 kHz square wave.
std::vector<int16_t> field_of_tone() {
  std::vector<int16_t> samples(882);
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = (k / 22) % 2 ? 4000 : -4000;
  return samples;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError(); }
  void TearDown() override {
    sdl_audio_close();
    SDL_Quit();
  }
  Environment environment{{"SDL_AUDIODRIVER", "dummy"}};
};

TEST_F(SdlAudioTest, OpensPlaysAndCloses) {
  ASSERT_TRUE(sdl_audio_open()) << SDL_GetError();
  const std::vector<int16_t> tone = field_of_tone();
  sdl_audio_play(tone.data(), tone.size());
  EXPECT_GT(sdl_audio_queued(), tone.size()) << "the field, after some silence to start with";
  sdl_audio_close();
  EXPECT_EQ(sdl_audio_queued(), 0u);
  sdl_audio_play(tone.data(), tone.size());  // closed: nothing happens
}

TEST_F(SdlAudioTest, TheQueueStaysShortWhenFieldsComeFasterThanTheyPlay) {
  ASSERT_TRUE(sdl_audio_open()) << SDL_GetError();
  const std::vector<int16_t> tone = field_of_tone();
  for (int field = 0; field < 100; ++field) {
    sdl_audio_play(tone.data(), tone.size());
    ASSERT_LE(sdl_audio_queued(), kSdlAudioQueueLimit) << "field " << field;
  }
}

TEST_F(SdlAudioTest, FieldsAtTheirOwnPaceKeepSoundQueued) {
  ASSERT_TRUE(sdl_audio_open()) << SDL_GetError();
  const std::vector<int16_t> tone = field_of_tone();
  auto due = std::chrono::steady_clock::now();
  int fields_with_sound_queued = 0;
  for (int field = 0; field < 25; ++field) {
    sdl_audio_play(tone.data(), tone.size());
    const uint32_t queued = sdl_audio_queued();
    ASSERT_LE(queued, kSdlAudioQueueLimit) << "field " << field;
    if (queued > 0) ++fields_with_sound_queued;
    due += std::chrono::milliseconds(20);
    std::this_thread::sleep_until(due);
  }
  EXPECT_GT(fields_with_sound_queued, 20);
}

// The window frontend on SDL's dummy video driver: sound is played at the
// real machine's speed only, and a missing audio device goes unmentioned.
TEST(WindowSound, PlayedOnlyInStepWithThePicture) {
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  struct Case {
    const char* frontend;
    const char* speed;
    const char* audio_driver;
    bool played;
  } cases[] = {
      {"sdl", nullptr, "dummy", true},
      {"sdl", "100", "dummy", true},
      {"sdl", "50", "dummy", false},
      {"sdl", "200", "dummy", false},
      {"sdl", "max", "dummy", false},
      {"sdl", nullptr, "no-such-driver", false},
      {"headless", nullptr, "dummy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frontend) + " at " + (c.speed ? c.speed : "its own speed") + ", " + c.audio_driver);
    const Environment environment{{"ORVELLE_FRONTEND", c.frontend},
                                  {"ORVELLE_SPEED", c.speed},
                                  {"ORVELLE_AUDIO", nullptr},
                                  {"SDL_VIDEODRIVER", "dummy"},
                                  {"SDL_AUDIODRIVER", c.audio_driver}};
    testing::internal::CaptureStderr();
    frontend_start();
    EXPECT_EQ(pc_audio_wanted(), c.played);
    const std::vector<int16_t> tone = field_of_tone();
    for (int field = 0; field < 3; ++field) {
      pc_audio_play(tone.data(), tone.size());
      pc_field(17800);
    }
    frontend_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
