// Reading back the emulator's 16-bit mono WAV recordings, and measuring the
// tone in them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

struct WavFile {
  std::string problem;  // empty when the file is a well-formed 16-bit mono PCM WAV file
  uint32_t sample_rate = 0;
  std::vector<int16_t> samples;
};

inline uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int k = size - 1; k >= 0; --k) value = value << 8 | bytes[at + k];
  return value;
}

// Every header field checked against the file's real length.
inline WavFile read_wav(const std::filesystem::path& path) {
  WavFile wav;
  const std::vector<uint8_t> bytes = read_file(path);
  const auto tag_is = [&](size_t at, const char* tag) { return std::string(bytes.begin() + at, bytes.begin() + at + 4) == tag; };
  if (bytes.size() < 44) {
    wav.problem = "shorter than a header";
    return wav;
  }
  const uint32_t data_bytes = little_endian(bytes, 40, 4);
  if (!tag_is(0, "RIFF") || !tag_is(8, "WAVE") || !tag_is(12, "fmt ") || !tag_is(36, "data"))
    wav.problem = "chunk names";
  else if (little_endian(bytes, 4, 4) != bytes.size() - 8)
    wav.problem = "RIFF size " + std::to_string(little_endian(bytes, 4, 4)) + " for " + std::to_string(bytes.size()) + " bytes";
  else if (data_bytes != bytes.size() - 44)
    wav.problem = "data size " + std::to_string(data_bytes) + " for " + std::to_string(bytes.size() - 44) + " bytes";
  else if (little_endian(bytes, 16, 4) != 16 || little_endian(bytes, 20, 2) != 1 || little_endian(bytes, 22, 2) != 1 ||
           little_endian(bytes, 34, 2) != 16 || little_endian(bytes, 32, 2) != 2)
    wav.problem = "not 16-bit mono PCM";
  else if (little_endian(bytes, 28, 4) != 2 * little_endian(bytes, 24, 4))
    wav.problem = "byte rate";
  if (!wav.problem.empty()) return wav;
  wav.sample_rate = little_endian(bytes, 24, 4);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.samples.push_back(static_cast<int16_t>(little_endian(bytes, at, 2)));
  return wav;
}

// Where the signal crosses zero, counted with a little hysteresis.
inline std::vector<size_t> zero_crossings(const std::vector<int16_t>& samples, size_t from = 0, int hysteresis = 500) {
  std::vector<size_t> crossings;
  int side = 0;
  for (size_t k = from; k < samples.size(); ++k) {
    const int now = samples[k] > hysteresis ? 1 : samples[k] < -hysteresis ? -1 : 0;
    if (now == 0 || now == side) continue;
    if (side != 0) crossings.push_back(k);
    side = now;
  }
  return crossings;
}

// The frequency of a tone from its zero crossings (two a period); 0 without a tone.
inline double tone_frequency(const std::vector<int16_t>& samples, uint32_t sample_rate, size_t from = 0) {
  const std::vector<size_t> crossings = zero_crossings(samples, from);
  if (crossings.size() < 3) return 0;
  const double periods = (crossings.size() - 1) / 2.0;
  return periods * sample_rate / static_cast<double>(crossings.back() - crossings.front());
}
