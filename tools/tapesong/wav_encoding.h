// Cassette bits as sound: every bit becomes one cycle of a stored waveform,
// a long cycle for a 0 and a short one (every other sample) for a 1, in an
// 8-bit mono PCM WAV file.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

struct WaveformTable {
  uint32_t sample_rate;
  std::span<const uint8_t> cycle;
};

extern const WaveformTable waveform_22050;
extern const WaveformTable waveform_44100;

constexpr size_t wav_header_size = 44;

// The number of samples that the eight bits of this byte become.
uint32_t byte_sample_count(uint8_t byte, const WaveformTable& waveform);

// Writes the samples of the eight bits of the byte, bit 0 first.
void write_byte_samples(std::FILE* out, uint8_t byte, const WaveformTable& waveform);

std::array<uint8_t, wav_header_size> wav_header(const WaveformTable& waveform,
                                                uint32_t sample_count);
