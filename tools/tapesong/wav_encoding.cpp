#include "tools/tapesong/wav_encoding.h"

#include <algorithm>
#include <string_view>

namespace {

// One cycle each, unsigned 8-bit samples.
constexpr uint8_t cycle_22050[] = {0x83, 0xA5, 0xC4, 0xE2, 0xF5, 0xFB, 0xF3, 0xDE, 0xC2, 0xA0,
                                   0x77, 0x51, 0x34, 0x16, 0x06, 0x03, 0x0D, 0x25, 0x42, 0x65};
constexpr uint8_t cycle_44100[] = {0x83, 0x8F, 0xA2, 0xB3, 0xC1, 0xCF, 0xDC, 0xEA, 0xF2, 0xF9, 0xFB,
                                   0xFB, 0xF9, 0xF2, 0xEB, 0xDE, 0xD2, 0xC4, 0xB6, 0xA6, 0x92, 0x7E,
                                   0x70, 0x5D, 0x4C, 0x3E, 0x31, 0x23, 0x15, 0x0D, 0x06, 0x03, 0x03,
                                   0x04, 0x0B, 0x12, 0x1D, 0x2B, 0x39, 0x47, 0x55, 0x69};

// The machine's ROM tells the bits apart by the length of a cycle: a 1 bit
// takes every other sample of the cycle and so lasts about half as long.
size_t sample_step(bool bit) { return bit ? 2 : 1; }

// Each cycle ends by repeating its last sample once.
uint32_t bit_sample_count(bool bit, const WaveformTable& waveform) {
  return static_cast<uint32_t>(waveform.cycle.size() / sample_step(bit) + 1);
}

void write_bit_samples(std::FILE* out, bool bit, const WaveformTable& waveform) {
  const size_t step = sample_step(bit);
  size_t last = 0;
  for (size_t i = 0; i < waveform.cycle.size(); i += step) {
    std::putc(waveform.cycle[i], out);
    last = i;
  }
  std::putc(waveform.cycle[last], out);
}

void put_tag(uint8_t* at, std::string_view tag) { std::copy(tag.begin(), tag.end(), at); }

void put_le(uint8_t* at, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const WaveformTable waveform_22050 = {22050, cycle_22050};
const WaveformTable waveform_44100 = {44100, cycle_44100};

uint32_t byte_sample_count(uint8_t byte, const WaveformTable& waveform) {
  uint32_t count = 0;
  for (int bit = 0; bit < 8; ++bit) count += bit_sample_count(byte >> bit & 1, waveform);
  return count;
}

void write_byte_samples(std::FILE* out, uint8_t byte, const WaveformTable& waveform) {
  for (int bit = 0; bit < 8; ++bit) write_bit_samples(out, byte >> bit & 1, waveform);
}

std::array<uint8_t, wav_header_size> wav_header(const WaveformTable& waveform,
                                                uint32_t sample_count) {
  constexpr uint32_t format_chunk_size = 16;
  constexpr uint32_t pcm = 1, mono = 1, bytes_per_sample = 1, bits_per_sample = 8;
  std::array<uint8_t, wav_header_size> header{};
  put_tag(&header[0], "RIFF");
  put_le(&header[4], sample_count + 36, 4);  // the rest of the header and the samples
  put_tag(&header[8], "WAVE");
  put_tag(&header[12], "fmt ");
  put_le(&header[16], format_chunk_size, 4);
  put_le(&header[20], pcm, 2);
  put_le(&header[22], mono, 2);
  put_le(&header[24], waveform.sample_rate, 4);
  put_le(&header[28], waveform.sample_rate * bytes_per_sample, 4);
  put_le(&header[32], bytes_per_sample, 2);
  put_le(&header[34], bits_per_sample, 2);
  put_tag(&header[36], "data");
  put_le(&header[40], sample_count, 4);
  return header;
}
