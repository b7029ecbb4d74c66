// tapesong: turns a cassette file into a WAV file to play into the cassette
// input of a real machine.
#pragma once
#include <cstddef>
#include <string>

#include "tools/common/tool_support.h"
#include "tools/tapesong/wav_encoding.h"

constexpr size_t tapesong_kilobyte = 1024;

struct TapesongRequest {
  size_t input_limit = 64 * tapesong_kilobyte;  // the largest cassette file taken
  const WaveformTable* waveform = &waveform_44100;
  std::string base_name = "dragon";  // the cassette is base_name.cas, the sound base_name.wav
};

// Converts the cassette, printing what it writes and any error.
ToolStatus tapesong_run(const TapesongRequest& request);
