/*
 * Records the PC's sound through one global recording that is written to a temporary file and
 * renamed over the named path only when finished. wav_recording_start clears the state, opens
 * path.tmp and writes a header with zero length as a placeholder. wav_recording_add then appends
 * little-endian samples and counts data_bytes, stopping at the largest size the RIFF fields can
 * hold. wav_recording_finish seeks back, rewrites the header with the real length and renames.
 * Each failure goes through abandon, which reports it, closes and removes the temporary file and
 * clears the state, so a non-null file is what marks a recording as active.
 */
#include "platform/wav_recording.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

WavRecording wav_recording;

namespace {

constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBytesPerSample = 2;
constexpr uint32_t kFmtChunkSize = 16;
// The RIFF size field counts 36 header bytes after itself besides the data.
constexpr uint32_t kMaxDataBytes = (0xFFFFFFFFu - 36) & ~1u;
// Samples byte-swapped per fwrite on a big-endian host, so the stack buffer holds 2048 bytes.
constexpr size_t kChunkSamples = 1024;
// The 12-byte RIFF header, the 24-byte fmt chunk and the 8-byte head of the data chunk.
constexpr size_t kWavHeaderSize = 44;

// Low byte first whatever the host's order, as the WAV fields need.
void put_u16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* out, uint32_t value) {
  put_u16(out, static_cast<uint16_t>(value));
  put_u16(out + 2, static_cast<uint16_t>(value >> 16));
}

// Copies the four letters only and leaves the string's terminating null out.
void put_tag(uint8_t* out, const char (&tag)[5]) { std::memcpy(out, tag, 4); }

std::string system_error() { return std::strerror(errno); }

// Ends a recording that cannot be completed; the named file keeps what it held.
void abandon(const std::string& reason) {
  // The message is printed before the state is cleared, because it reads the path from it.
  std::fprintf(stderr, "ORVELLE_AUDIO: %s; nothing is recorded in \"%s\"\n", reason.c_str(),
               wav_recording.path.c_str());
  if (wav_recording.file) std::fclose(wav_recording.file);
  std::remove(wav_recording.temporary_path.c_str());
  // Clearing leaves file null, so wav_recording_active reports false and later adds return at
  // once.
  wav_recording = WavRecording{};
}

// The header of a 16-bit mono PCM WAV file with data_bytes of samples.
void wav_header(int sample_rate, uint32_t data_bytes, uint8_t (&header)[kWavHeaderSize]) {
  put_tag(header, "RIFF");
  // Counts everything after the size field's own eight bytes: 36 header bytes plus the data.
  put_u32(header + 4, 36 + data_bytes);
  put_tag(header + 8, "WAVE");
  put_tag(header + 12, "fmt ");
  put_u32(header + 16, kFmtChunkSize);
  put_u16(header + 20, kPcmFormat);
  put_u16(header + 22, kChannels);
  put_u32(header + 24, static_cast<uint32_t>(sample_rate));
  // Bytes per second; at 44100 Hz this is 44100 * 1 * 2 = 88200.
  put_u32(header + 28, static_cast<uint32_t>(sample_rate) * kChannels * kBytesPerSample);
  put_u16(header + 32, kChannels * kBytesPerSample);
  put_u16(header + 34, 8 * kBytesPerSample);
  put_tag(header + 36, "data");
  put_u32(header + 40, data_bytes);
}

bool write_header(std::FILE* file) {
  uint8_t header[kWavHeaderSize];
  // data_bytes is 0 when the placeholder is written at start and the final count when finish
  // rewrites it.
  wav_header(wav_recording.sample_rate, wav_recording.data_bytes, header);
  return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

// The samples as the file holds them: little-endian whatever the host.
bool write_samples(const int16_t* samples, size_t count) {
  // On a little-endian host the int16 array already has the file's byte order and goes out in one
  // write.
  if constexpr (std::endian::native == std::endian::little)
    return std::fwrite(samples, kBytesPerSample, count, wav_recording.file) == count;
  uint8_t bytes[kChunkSamples * kBytesPerSample];
  while (count > 0) {
    const size_t chunk = std::min(count, kChunkSamples);
    for (size_t k = 0; k < chunk; ++k) put_u16(bytes + k * kBytesPerSample, static_cast<uint16_t>(samples[k]));
    if (std::fwrite(bytes, kBytesPerSample, chunk, wav_recording.file) != chunk) return false;
    samples += chunk;
    count -= chunk;
  }
  return true;
}

}  // namespace

bool wav_recording_start(const std::string& path, int sample_rate, std::string& error) {
  // Cleared first, so each early failure below leaves no recording active.
  wav_recording = WavRecording{};
  if (path.empty()) {
    error = "no file name is given";
    return false;
  }
  std::error_code ignored;
  // An error in the check counts as not a directory.
  if (std::filesystem::is_directory(path, ignored)) {
    error = "\"" + path + "\" is a directory";
    return false;
  }
  // Any earlier file at path stays untouched until the rename in wav_recording_finish.
  const std::string temporary_path = path + ".tmp";
  std::FILE* file = std::fopen(temporary_path.c_str(), "wb");
  if (!file) {
    error = "cannot write \"" + temporary_path + "\" (" + system_error() + ")";
    return false;
  }
  // Set before write_header, which reads sample_rate and data_bytes from the global.
  wav_recording = {file, path, temporary_path, sample_rate, 0};
  if (!write_header(file)) {  // a placeholder until the length is known
    error = "cannot write \"" + temporary_path + "\" (" + system_error() + ")";
    std::fclose(file);
    std::remove(temporary_path.c_str());
    wav_recording = WavRecording{};
    return false;
  }
  return true;
}

bool wav_recording_active() { return wav_recording.file != nullptr; }

void wav_recording_add(const int16_t* samples, size_t count) {
  if (!wav_recording.file) return;
  // Whole samples still allowed; with data_bytes at kMaxDataBytes - 6 the room is 3, so of 10
  // samples only 3 are written and the recording is finished.
  const size_t room = (kMaxDataBytes - wav_recording.data_bytes) / kBytesPerSample;
  const size_t taken = std::min(count, room);
  if (!write_samples(samples, taken)) {
    abandon("writing \"" + wav_recording.temporary_path + "\" failed (" + system_error() + ")");
    return;
  }
  // data_bytes never exceeds kMaxDataBytes, so the sum fits in 32 bits.
  wav_recording.data_bytes += static_cast<uint32_t>(taken * kBytesPerSample);
  if (taken < count) {
    std::fprintf(stderr, "ORVELLE_AUDIO: \"%s\" ends here, at the 4 GB a WAV file can hold\n",
                 wav_recording.path.c_str());
    // Finishing clears file, so later calls return at the null check.
    wav_recording_finish();
  }
}

void wav_recording_finish() {
  std::FILE* file = wav_recording.file;
  if (!file) return;
  // The && chain stops at the first failure; the length is only rewritten once the samples are
  // flushed and the position is back at the start.
  const bool complete = std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0 && write_header(file);
  // Cleared before fclose so that abandon does not close the same file a second time.
  wav_recording.file = nullptr;
  if (std::fclose(file) != 0 || !complete) {
    abandon("writing \"" + wav_recording.temporary_path + "\" failed (" + system_error() + ")");
    return;
  }
  // A failed rename is reported but the temporary file is kept, since the complete recording is in
  // it.
  if (std::rename(wav_recording.temporary_path.c_str(), wav_recording.path.c_str()) != 0) {
    std::fprintf(stderr, "ORVELLE_AUDIO: cannot put the recording in place of \"%s\" (%s); it is left in \"%s\"\n",
                 wav_recording.path.c_str(), system_error().c_str(), wav_recording.temporary_path.c_str());
  }
  wav_recording = WavRecording{};
}
