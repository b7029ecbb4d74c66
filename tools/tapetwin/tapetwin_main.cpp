// tapetwin: copies a cassette file under a new tape file name. The copy is
// byte for byte except for the name in the first header block and that
// block's checksum, so that the machine loads the copy under the new name.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/formats/cassette_format.h"

namespace {

using TapeName = std::array<uint8_t, tape_name_length>;

// The header block is looked for by byte value within this many bytes of the
// start; a bitstream file has no byte-aligned header block and runs past it.
constexpr size_t header_search_limit = 40000;
constexpr size_t copy_chunk_size = 40000;

constexpr const char* bitstream_message = "Failed to alter file data (probably a bitstream file).";
constexpr const char* not_header_message = "First block is not a header block.";
constexpr const char* header_error_message = "?IO ERROR in header block.";

struct TapetwinRun {
  std::string source_name;       // host file names made from the tape names
  std::string destination_name;
  TapeName destination_tape_name{};  // as typed, padded with spaces
  std::FILE* source = nullptr;
};

// The source from its first byte up to and including the checksum of the
// first header block.
struct SourceStart {
  std::vector<uint8_t> bytes;
  size_t payload_offset = 0;
  size_t payload_length = 0;
};

TapetwinRun run;
SourceStart start;

[[noreturn]] void fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

void print_usage(const char* program) {
  std::printf("\ntapetwin Utility V1.1 (Feb 27 1994)\n");
  std::printf("Usage: %s dragon_src dragon_dest\n", program);
}

TapeName padded_tape_name(const char* argument, const char* too_long_message) {
  if (std::strlen(argument) > tape_name_length) fail(too_long_message);
  TapeName name;
  name.fill(' ');
  std::copy_n(argument, std::strlen(argument), name.begin());
  return name;
}

void read_names(const char* source_argument, const char* destination_argument) {
  const TapeName source =
      padded_tape_name(source_argument, "Input filename too long (max 8 characters).");
  run.destination_tape_name =
      padded_tape_name(destination_argument, "Output filename too long (max 8 characters).");
  run.source_name = cassette_dos_name(source, ".cas");
  run.destination_name = cassette_dos_name(run.destination_tape_name, ".cas");
  if (run.source_name == run.destination_name) fail("Cannot copy .CAS file onto itself.");
}

// A directory is refused as DOS would refuse to open it.
void open_source() {
  std::error_code ignored;
  if (!std::filesystem::is_directory(run.source_name, ignored)) {
    run.source = std::fopen(run.source_name.c_str(), "rb");
  }
  if (!run.source) fail("Failed to open " + run.source_name);
}

// The next byte of the source, kept in the start block; nothing at the end
// of the file.
std::optional<uint8_t> next_byte() {
  if (start.bytes.size() == header_search_limit) fail(bitstream_message);
  const int c = std::getc(run.source);
  if (c == EOF) return std::nullopt;
  start.bytes.push_back(static_cast<uint8_t>(c));
  return static_cast<uint8_t>(c);
}

uint8_t next_byte_or_fail(const char* message_at_end) {
  const std::optional<uint8_t> byte = next_byte();
  if (!byte) fail(message_at_end);
  return *byte;
}

void skip_past(uint8_t wanted) {
  while (next_byte_or_fail(bitstream_message) != wanted) {
  }
}

std::span<uint8_t> header_payload() {
  return std::span(start.bytes).subspan(start.payload_offset, start.payload_length);
}

// The first leader byte, then the sync byte, then a block that must be a
// header block with a correct checksum. A source that ends inside the block
// is refused rather than padded, so that the copy holds no invented bytes.
void read_first_header_block() {
  skip_past(cassette_leader_byte);
  skip_past(cassette_sync_byte);
  if (next_byte_or_fail(not_header_message) != cassette_header_block_type) fail(not_header_message);
  start.payload_length = next_byte_or_fail(header_error_message);
  start.payload_offset = start.bytes.size();
  for (size_t i = 0; i < start.payload_length; ++i) next_byte_or_fail(header_error_message);
  const uint8_t checksum = next_byte_or_fail(header_error_message);
  if (checksum != header_block_checksum(header_payload())) fail(header_error_message);
  // The new name takes the first eight payload bytes; a shorter block has no room for it.
  if (start.payload_length < tape_name_length) fail(not_header_message);
}

void rename_header_block() {
  const std::span<uint8_t> payload = header_payload();
  std::copy(run.destination_tape_name.begin(), run.destination_tape_name.end(), payload.begin());
  start.bytes.back() = header_block_checksum(payload);
}

void copy_rest(std::FILE* out) {
  std::vector<uint8_t> chunk(copy_chunk_size);
  size_t count;
  do {
    count = std::fread(chunk.data(), 1, chunk.size(), run.source);
    std::fwrite(chunk.data(), 1, count, out);
  } while (count == chunk.size());
}

// A copy cut short by a full disk is removed rather than left looking whole.
void finish_destination(std::FILE* out) {
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (std::fclose(out) == 0 && written) return;
  std::remove(run.destination_name.c_str());
  fail("Failed to write " + run.destination_name);
}

void write_destination() {
  std::FILE* out = std::fopen(run.destination_name.c_str(), "wb");
  if (!out) fail("Failed to write " + run.destination_name);
  std::printf("Writing %s", run.destination_name.c_str());
  std::fwrite(start.bytes.data(), 1, start.bytes.size(), out);
  copy_rest(out);
  std::fclose(run.source);
  finish_destination(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    print_usage(argv[0]);
    return EXIT_SUCCESS;
  }
  read_names(argv[1], argv[2]);
  open_source();
  read_first_header_block();
  rename_header_block();
  write_destination();
  return EXIT_SUCCESS;
}
