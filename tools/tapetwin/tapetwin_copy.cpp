#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/formats/cassette_format.h"
#include "tools/tapetwin/tapetwin.h"

namespace {

using TapeName = std::array<uint8_t, tape_name_length>;

// The header block is looked for by byte value within this many bytes of the
// start; a bitstream file has no byte-aligned header block and runs past it.
constexpr size_t header_search_limit = 40000;
constexpr size_t copy_chunk_size = 40000;

constexpr const char* bitstream_message = "Failed to alter file data (probably a bitstream file).";
constexpr const char* not_header_message = "First block is not a header block.";
constexpr const char* header_error_message = "?IO ERROR in header block.";
constexpr const char* onto_itself_message = "Cannot copy .CAS file onto itself.";

struct TapetwinRun {
  std::string source_name;  // host file names made from the tape names
  std::string destination_name;
  TapeName destination_tape_name{};  // as typed, padded with spaces
  FileHandle source;
  std::vector<uint8_t> start;  // the first bytes of the source, up to the search limit
};

TapetwinRun run;

// Where the first header block lies in the start of the source.
struct HeaderBlock {
  size_t payload_offset = 0;
  size_t payload_length = 0;
  size_t end = 0;  // just past its checksum byte
};

// Goes through the start of the source byte by byte. Running out of bytes
// means the end of the file, unless the search limit was what stopped the
// read: then the header block lies too far in.
struct StartReader {
  std::span<const uint8_t> bytes;
  bool more_in_file;
  size_t position = 0;
};

std::optional<uint8_t> next_byte(StartReader& reader) {
  if (reader.position == reader.bytes.size()) return std::nullopt;
  return reader.bytes[reader.position++];
}

const char* end_message(const StartReader& reader, const char* message_at_end_of_file) {
  return reader.more_in_file ? bitstream_message : message_at_end_of_file;
}

std::optional<TapeName> padded_tape_name(const std::string& argument, const char* too_long_message) {
  if (argument.size() > tape_name_length) {
    tool_fail(too_long_message);
    return std::nullopt;
  }
  TapeName name;
  name.fill(' ');
  std::copy(argument.begin(), argument.end(), name.begin());
  return name;
}

bool read_names(const TapetwinRequest& request) {
  const std::optional<TapeName> source =
      padded_tape_name(request.source, "Input filename too long (max 8 characters).");
  if (!source) return false;
  const std::optional<TapeName> destination =
      padded_tape_name(request.destination, "Output filename too long (max 8 characters).");
  if (!destination) return false;
  run.destination_tape_name = *destination;
  run.source_name = cassette_dos_name(*source, ".cas");
  run.destination_name = cassette_dos_name(*destination, ".cas");
  if (run.source_name != run.destination_name) return true;
  tool_fail(onto_itself_message);
  return false;
}

// Found as the emulator finds its files; a folder is refused as DOS would
// refuse it. Two names may still lead to one file through a link: copying
// it onto itself would leave nothing to copy from.
bool open_source() {
  run.source.reset(dos_open_existing(run.source_name.c_str()));
  if (!run.source) {
    tool_fail("Failed to open " + run.source_name);
    return false;
  }
  if (!dos_same_file(run.source_name.c_str(), run.destination_name.c_str())) return true;
  tool_fail(onto_itself_message);
  return false;
}

void read_start() {
  run.start.resize(header_search_limit);
  run.start.resize(std::fread(run.start.data(), 1, run.start.size(), run.source.get()));
}

// Skips to just past the next byte of this value.
bool skip_past(StartReader& reader, uint8_t wanted) {
  for (std::optional<uint8_t> byte; (byte = next_byte(reader));) {
    if (*byte == wanted) return true;
  }
  return false;
}

// Skips count bytes; false when fewer are left.
bool skip(StartReader& reader, size_t count) {
  if (reader.bytes.size() - reader.position < count) return false;
  reader.position += count;
  return true;
}

// The first leader byte, then the sync byte, then a block that must be a
// header block with a correct checksum. A source that ends inside the block
// is refused rather than padded, so that the copy holds no invented bytes.
// Returns why the block cannot be used, or nullptr.
const char* find_first_header_block(HeaderBlock& block) {
  StartReader reader{run.start, run.start.size() == header_search_limit};
  if (!skip_past(reader, cassette_leader_byte) || !skip_past(reader, cassette_sync_byte)) {
    return bitstream_message;
  }
  const std::optional<uint8_t> type = next_byte(reader);
  if (!type) return end_message(reader, not_header_message);
  if (*type != cassette_header_block_type) return not_header_message;
  const std::optional<uint8_t> length = next_byte(reader);
  if (!length) return end_message(reader, header_error_message);
  block.payload_offset = reader.position;
  block.payload_length = *length;
  const std::optional<uint8_t> checksum = skip(reader, block.payload_length) ? next_byte(reader) : std::nullopt;
  if (!checksum) return end_message(reader, header_error_message);
  const std::span<const uint8_t> payload(&run.start[block.payload_offset], block.payload_length);
  if (*checksum != header_block_checksum(payload)) return header_error_message;
  // The new name takes the first eight payload bytes; a shorter block has no room for it.
  if (block.payload_length < tape_name_length) return not_header_message;
  block.end = reader.position;
  return nullptr;
}

void rename_header_block(const HeaderBlock& block) {
  const std::span<uint8_t> payload(&run.start[block.payload_offset], block.payload_length);
  std::copy(run.destination_tape_name.begin(), run.destination_tape_name.end(), payload.begin());
  run.start[block.end - 1] = header_block_checksum(payload);
}

// The start as changed, then the rest of the source in chunks.
void copy_source(std::FILE* out) {
  std::fwrite(run.start.data(), 1, run.start.size(), out);
  std::vector<uint8_t> chunk(copy_chunk_size);
  size_t count;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), run.source.get())) > 0) {
    std::fwrite(chunk.data(), 1, count, out);
  }
}

// A copy cut short by a full disk is not left looking whole: the file it
// was to replace stays instead.
ToolStatus write_destination() {
  const std::string failure = "Failed to write " + run.destination_name;
  DosReplacement output;
  if (!dos_replace_begin(run.destination_name.c_str(), output)) return tool_fail(failure);
  tool_print("Writing " + run.destination_name);
  copy_source(output.file);
  if (!dos_replace_commit(output)) return tool_fail(failure);
  return ToolStatus::Done;
}

ToolStatus copy_tape(const TapetwinRequest& request) {
  if (!read_names(request) || !open_source()) return ToolStatus::Failed;
  read_start();
  HeaderBlock block;
  if (const char* failure = find_first_header_block(block)) return tool_fail(failure);
  rename_header_block(block);
  return write_destination();
}

}  // namespace

ToolStatus tapetwin_run(const TapetwinRequest& request) {
  run = TapetwinRun{};
  const ToolStatus status = copy_tape(request);
  run = TapetwinRun{};  // closes the source
  return status;
}
