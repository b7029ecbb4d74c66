// tapetwin's copy: the first input byte gives the length (0 to 8) of the
// destination tape name that follows it; the rest is the source SRC.cas.
// The copy is made exactly when the source has a byte-aligned first header
// block, with a correct checksum and room for a name, ending within its
// first 40000 bytes; it then differs from the source in at most the eight
// name bytes and the checksum of that block, which hold the new name as
// typed and a correct checksum. Its file name holds no "/" and no "." before
// the extension. A refused copy leaves the source alone and no other file.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/formats/cassette_format.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/tapetwin/tapetwin.h"

namespace {

constexpr size_t kSearchLimit = 40000;

struct HeaderBlock {
  size_t name;      // offset of the first payload byte
  size_t length;    // payload bytes
  size_t checksum;  // offset of the checksum byte
};

// The first $55, the first $3C after it, then a header block, all by byte value.
std::optional<HeaderBlock> first_header_block(std::span<const uint8_t> tape) {
  const auto leader = std::find(tape.begin(), tape.end(), 0x55);
  if (leader == tape.end()) return std::nullopt;
  const auto sync = std::find(leader + 1, tape.end(), 0x3C);
  const size_t type = static_cast<size_t>(sync - tape.begin()) + 1;
  if (sync == tape.end() || type + 1 >= tape.size() || tape[type] != 0x00) return std::nullopt;
  const HeaderBlock block{type + 2, tape[type + 1], type + 2 + tape[type + 1]};
  if (block.checksum >= tape.size() || block.checksum >= kSearchLimit || block.length < tape_name_length) {
    return std::nullopt;
  }
  unsigned sum = static_cast<unsigned>(block.length);
  for (size_t i = 0; i < block.length; ++i) sum += tape[block.name + i];
  if (tape[block.checksum] != static_cast<uint8_t>(sum)) return std::nullopt;
  return block;
}

std::string destination_file(const std::string& tape_name) {
  std::array<uint8_t, tape_name_length> padded;
  padded.fill(' ');
  std::copy(tape_name.begin(), tape_name.end(), padded.begin());
  return cassette_dos_name(padded, ".cas");
}

void check_copy(std::span<const uint8_t> source, const std::string& tape_name, const std::string& file,
                const HeaderBlock& block) {
  const std::vector<uint8_t> copy = fuzz_read_file(file);
  FUZZ_CHECK(copy.size() == source.size());
  std::string padded = tape_name;
  padded.resize(tape_name_length, ' ');
  for (size_t i = 0; i < copy.size(); ++i) {
    if (i >= block.name && i < block.name + tape_name_length) {
      FUZZ_CHECK(copy[i] == static_cast<uint8_t>(padded[i - block.name]));
    } else if (i != block.checksum) {
      FUZZ_CHECK(copy[i] == source[i]);
    }
  }
  FUZZ_CHECK(copy[block.checksum] ==
             header_block_checksum(std::span(copy).subspan(block.name, block.length)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_enter_scratch_folder();
  const size_t name_length = std::min<size_t>(data[0] % 9, size - 1);
  std::string tape_name(reinterpret_cast<const char*>(data + 1), name_length);
  std::replace(tape_name.begin(), tape_name.end(), '\0', ' ');  // a command line holds no zero bytes
  const std::span<const uint8_t> source(data + 1 + name_length, size - 1 - name_length);
  fuzz_write_file("SRC.cas", source);

  const std::string file = destination_file(tape_name);
  FUZZ_CHECK(file.ends_with(".cas"));
  const std::string stem = file.substr(0, file.size() - 4);
  FUZZ_CHECK(stem.find('/') == std::string::npos && stem.find('.') == std::string::npos);

  const ToolStatus status = tapetwin_run({"SRC", tape_name});
  const std::optional<HeaderBlock> block = first_header_block(source);
  const bool copied = block && file != "SRC.cas";
  FUZZ_CHECK((status == ToolStatus::Done) == copied);
  FUZZ_CHECK(fuzz_read_file("SRC.cas") == std::vector<uint8_t>(source.begin(), source.end()));
  if (!copied) {
    FUZZ_CHECK(fuzz_folder_entries() == std::vector<std::string>{"SRC.cas"});
    return 0;
  }
  FUZZ_CHECK(fuzz_folder_entries() == (std::vector<std::string>{file, "SRC.cas"}) ||
             fuzz_folder_entries() == (std::vector<std::string>{"SRC.cas", file}));
  check_copy(source, tape_name, file, *block);
  return 0;
}
