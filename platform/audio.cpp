#include "platform/audio.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wav_recording.h"

namespace {

struct AudioOutput {
  const AudioSink* sink = nullptr;  // open and playing
};

AudioOutput audio;

void start_recording() {
  const char* path = std::getenv("ORVELLE_AUDIO");
  if (!path) return;
  std::string error;
  if (!wav_recording_start(path, kAudioSampleRate, error))
    std::fprintf(stderr, "ORVELLE_AUDIO: %s; no sound is recorded\n", error.c_str());
}

}  // namespace

void audio_start(const AudioSink* sink) {
  audio_stop();
  if (sink && sink->open()) audio.sink = sink;
  start_recording();
}

bool pc_audio_wanted() { return audio.sink || wav_recording_active(); }

void pc_audio_play(const int16_t* samples, size_t count) {
  wav_recording_add(samples, count);
  if (audio.sink) audio.sink->play(samples, count);
}

void audio_stop() {
  if (audio.sink) audio.sink->close();
  audio = AudioOutput{};
  wav_recording_finish();
}
