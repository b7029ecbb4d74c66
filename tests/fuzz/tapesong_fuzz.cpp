// tapesong's conversion: the first input byte picks the rate and the size
// limit, the rest is the cassette file. A file that starts with a leader byte
// and fits the limit becomes a WAV file whose header sizes equal its samples:
// each byte after the first, and a closing $FF, eight cycles of N + 1 samples
// for a 0 bit and N/2 + 1 for a 1 bit (N = 42 at 44100, 20 at 22050). Any
// other file fails and leaves no WAV file.
#include <span>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/tapesong/tapesong.h"

namespace {

// The command line sets the limit in kilobytes; small limits in bytes reach
// the same test with short inputs.
constexpr size_t kLimits[] = {16, 100, 64 * tapesong_kilobyte};

uint32_t get32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

uint32_t expected_samples(std::span<const uint8_t> cassette, size_t cycle_length) {
  uint32_t samples = 0;
  const auto add_byte = [&](uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) samples += static_cast<uint32_t>((byte >> bit & 1) ? cycle_length / 2 + 1 : cycle_length + 1);
  };
  for (uint8_t byte : cassette.subspan(1)) add_byte(byte);
  add_byte(0xFF);
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_enter_scratch_folder();
  TapesongRequest request;
  request.waveform = (data[0] & 1) ? &waveform_22050 : &waveform_44100;
  request.input_limit = kLimits[(data[0] >> 1) % 3];
  request.base_name = "GAME";
  const std::span<const uint8_t> cassette(data + 1, size - 1);
  fuzz_write_file("GAME.cas", cassette);

  const ToolStatus status = tapesong_run(request);
  const bool acceptable = !cassette.empty() && cassette[0] == 0x55 && cassette.size() <= request.input_limit;
  FUZZ_CHECK((status == ToolStatus::Done) == acceptable);
  if (!acceptable) {
    FUZZ_CHECK(fuzz_folder_entries() == std::vector<std::string>{"GAME.cas"});
    return 0;
  }
  const std::vector<uint8_t> wav = fuzz_read_file("GAME.wav");
  FUZZ_CHECK(wav.size() >= 44);
  const uint32_t samples = get32(wav, 40);
  FUZZ_CHECK(wav.size() == 44 + samples);
  FUZZ_CHECK(get32(wav, 4) == samples + 36);
  FUZZ_CHECK(get32(wav, 24) == request.waveform->sample_rate && get32(wav, 28) == request.waveform->sample_rate);
  FUZZ_CHECK(samples == expected_samples(cassette, request.waveform->cycle.size()));
  return 0;
}
