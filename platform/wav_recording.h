// A recording of the PC's sound output into a 16-bit mono PCM WAV file.
// The samples go into FILE.tmp beside the named file, which takes the
// temporary file's place, header complete, only when the recording is
// finished: a run that dies on the way leaves an earlier FILE as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct WavRecording {
  std::FILE* file = nullptr;  // the temporary file, while recording
  std::string path;
  std::string temporary_path;
  int sample_rate = 0;
  uint32_t data_bytes = 0;
};

extern WavRecording wav_recording;

// Starts recording into path; false, with the reason in error, when the
// temporary file cannot be made.
bool wav_recording_start(const std::string& path, int sample_rate, std::string& error);
bool wav_recording_active();
// Appends samples. A write that fails ends the recording with a message on
// standard error; the temporary file is removed and an earlier file kept.
void wav_recording_add(const int16_t* samples, size_t count);
// Completes the header and puts the file in place; says on standard error
// what went wrong, if anything did.
void wav_recording_finish();
