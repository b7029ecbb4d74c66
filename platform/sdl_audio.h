// The window's audio sink: the default SDL audio device, fed through its
// queue. The queue is kept short (about 20 to 40 ms, 60 ms at most) so that
// the sound stays in step with the picture; the samples of each field are
// stretched or squeezed by up to 2 % so that the queue neither runs dry nor
// grows while the emulated and the real clocks differ a little.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/audio.h"

// The most the queue holds once a field's samples are in it: 60 ms.
constexpr uint32_t kSdlAudioQueueLimit = kAudioSampleRate * 60 / 1000;

extern const AudioSink kSdlAudioSink;

bool sdl_audio_open();
void sdl_audio_play(const int16_t* samples, size_t count);
void sdl_audio_close();
// Samples waiting in the device's queue (0 when none is open).
uint32_t sdl_audio_queued();
