// The PC's sound output. The emulated machine hands over its sound once a
// field as 16-bit mono samples, kAudioSampleRate of them per second of
// emulated time. The frontend plays them through its audio sink, if it has
// one, while emulated time runs at the real machine's speed; with
// ORVELLE_AUDIO=FILE.wav everything played is also recorded into that file
// (any frontend, any speed).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kAudioSampleRate = 44100;

// Where a frontend plays sound.
struct AudioSink {
  // False when there is no device to play on; the machine then runs silently.
  bool (*open)();
  void (*play)(const int16_t* samples, size_t count);
  void (*close)();
};

// Opens the sink (none: nullptr) and starts the recording ORVELLE_AUDIO asks for.
void audio_start(const AudioSink* sink);
// Whether anything takes the samples; when nothing does, they need not be made.
bool pc_audio_wanted();
void pc_audio_play(const int16_t* samples, size_t count);
// Closes the sink and puts the recording in place.
void audio_stop();
