#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

const AudioSink kSdlAudioSink = {sdl_audio_open, sdl_audio_play, sdl_audio_close};

namespace {

constexpr int kDeviceBufferSamples = 512;  // 12 ms: SDL takes the queue in pieces of this size
// What the queue should hold when a field's samples arrive: 20 ms.
constexpr uint32_t kTargetQueued = kAudioSampleRate * 20 / 1000;
static_assert(kTargetQueued * 2 < kSdlAudioQueueLimit, "room for one field's samples above the target");
// The queue's length steers the stretch: a proportional part for the moment
// and a slowly learnt part for the steady difference between the clocks
// (the gains give a critically damped loop of about two seconds).
constexpr double kQueueGain = 0.02;
constexpr double kDriftGain = kQueueGain * kQueueGain / 4;
constexpr double kMaxStretch = 0.02;

struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  double drift = 1.0;      // output samples per input sample that keep the queue steady
  double position = -1.0;  // of the next output sample, from the first sample of the next field
  int16_t last = 0;        // the previous field's last sample (at position -1)
  std::vector<int16_t> stretched;
};

SdlAudio sdl_audio;

double clamp_stretch(double ratio) { return std::clamp(ratio, 1.0 - kMaxStretch, 1.0 + kMaxStretch); }

double stretch_for(uint32_t queued) {
  const double error = (static_cast<double>(kTargetQueued) - queued) / kTargetQueued;
  sdl_audio.drift = clamp_stretch(sdl_audio.drift + kDriftGain * error);
  return clamp_stretch(sdl_audio.drift + kQueueGain * error);
}

// Resamples by linear interpolation at ratio output samples per input sample,
// carrying the phase and the last sample into the next field.
void stretch(const int16_t* samples, size_t count, double ratio) {
  sdl_audio.stretched.clear();
  const double step = 1.0 / ratio;
  const double end = static_cast<double>(count) - 1;
  double position = sdl_audio.position;
  for (; position < end; position += step) {
    const double whole = std::floor(position);
    const auto index = static_cast<ptrdiff_t>(whole);
    const double from = index < 0 ? sdl_audio.last : samples[index];
    const double to = samples[index + 1];
    sdl_audio.stretched.push_back(static_cast<int16_t>(std::lround(from + (to - from) * (position - whole))));
  }
  sdl_audio.position = position - static_cast<double>(count);
  sdl_audio.last = samples[count - 1];
}

// After the queue ran dry (the machine stopped for a screen of the emulator,
// or fell behind), playing starts again with the target's length of silence ahead.
void queue_silence() {
  const std::vector<int16_t> silence(kTargetQueued, 0);
  SDL_QueueAudio(sdl_audio.device, silence.data(), static_cast<Uint32>(silence.size() * sizeof(int16_t)));
}

}  // namespace

bool sdl_audio_open() {
  sdl_audio = SdlAudio{};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Asked to open a device where there is none, the sound library writes its
  // complaints to the terminal; a machine without sound runs quietly instead.
  if (SDL_GetNumAudioDevices(0) == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec wanted = {};
  wanted.freq = kAudioSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceBufferSamples;
  // Any other format the device has, SDL converts to.
  sdl_audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (sdl_audio.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(sdl_audio.device, 0);
  return true;
}

void sdl_audio_play(const int16_t* samples, size_t count) {
  if (sdl_audio.device == 0 || count == 0) return;
  uint32_t queued = sdl_audio_queued();
  if (queued == 0) {
    queue_silence();
    queued = kTargetQueued;
  }
  stretch(samples, count, stretch_for(queued));
  // Running ahead of the device (catching up after a delay): this field is not played.
  if (queued + sdl_audio.stretched.size() > kSdlAudioQueueLimit) return;
  SDL_QueueAudio(sdl_audio.device, sdl_audio.stretched.data(),
                 static_cast<Uint32>(sdl_audio.stretched.size() * sizeof(int16_t)));
}

void sdl_audio_close() {
  if (sdl_audio.device == 0) return;
  SDL_CloseAudioDevice(sdl_audio.device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdl_audio = SdlAudio{};
}

uint32_t sdl_audio_queued() {
  if (sdl_audio.device == 0) return 0;
  return SDL_GetQueuedAudioSize(sdl_audio.device) / sizeof(int16_t);
}
