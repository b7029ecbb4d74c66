// The input is read whole first, counting the samples it will need, so that
// the header can carry the sizes before any sample is written.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "media/formats/cassette_format.h"
#include "tools/tapesong/tapesong.h"

namespace {

// The cassette bytes from the second on, then one byte $FF.
struct CassetteImage {
  std::unique_ptr<uint8_t[]> bytes;
  size_t stored = 0;
  uint32_t sample_count = 0;
};

CassetteImage image;

void store_byte(uint8_t byte, const WaveformTable& waveform) {
  image.bytes[image.stored++] = byte;
  image.sample_count += byte_sample_count(byte, waveform);
}

// The first byte must be a leader byte; it only identifies the file and is not
// played. The end of the file is stored as $FF, eight short cycles that close
// the recording, and counts towards the size limit. The cassette is found as
// the emulator finds its files; a folder is refused as DOS would refuse it.
ToolStatus read_cassette(const TapesongRequest& request, const std::string& name) {
  image = CassetteImage{};
  image.bytes.reset(new (std::nothrow) uint8_t[request.input_limit]);
  if (!image.bytes) return tool_fail("Cannot allocate memory.");
  const FileHandle in(dos_open_existing(name.c_str()));
  if (!in) return tool_fail("Failed to open " + name + "!");
  if (std::getc(in.get()) != cassette_leader_byte) return tool_fail("Not a valid .cas file.");
  for (int c = 0; c != EOF;) {
    if (image.stored == request.input_limit) return tool_fail("File is too big!");
    c = std::getc(in.get());
    store_byte(c == EOF ? 0xFF : static_cast<uint8_t>(c), *request.waveform);
  }
  return ToolStatus::Done;
}

// A WAV file cut short by a full disk must not be left behind as if
// complete; the file it was to replace stays instead.
ToolStatus write_wav(const TapesongRequest& request, const std::string& name) {
  DosReplacement output;
  if (!dos_replace_begin(name.c_str(), output)) return tool_fail("Cannot open output file.");
  tool_print("Sample rate " + std::to_string(request.waveform->sample_rate) + "Hz; output size " +
             std::to_string(image.sample_count / tapesong_kilobyte) + "K.\n");
  tool_print("Writing " + name);
  const auto header = wav_header(*request.waveform, image.sample_count);
  std::fwrite(header.data(), 1, header.size(), output.file);
  for (size_t i = 0; i < image.stored; ++i) write_byte_samples(output.file, image.bytes[i], *request.waveform);
  if (!dos_replace_commit(output)) return tool_fail("Cannot write output file.");
  return ToolStatus::Done;
}

}  // namespace

ToolStatus tapesong_run(const TapesongRequest& request) {
  ToolStatus status = read_cassette(request, request.base_name + ".cas");
  if (status == ToolStatus::Done) status = write_wav(request, request.base_name + ".wav");
  image = CassetteImage{};
  return status;
}
