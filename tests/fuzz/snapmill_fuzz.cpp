// snapmill's conversions: bit 0 of the first input byte is /G, the rest is
// the file GAME. What must hold, by the file's first byte:
// - a cassette ($55) becomes GAME.pak, or above 16000 bytes parts GAM1.pak,
//   GAM2.pak, ..., whose data after the player program are, in order, every
//   cassette byte: none lost, none added;
// - a program file ($A1) becomes a snapshot of its data at its load address
//   starting at its execution address, or fails leaving nothing;
// - a snapshot is converted when its data section has a form's length, and
//   converting an ordinary snapshot twice gives it back.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/snapmill/snapmill.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPlayerSize = 128;
constexpr size_t kPartData = 16000;
constexpr size_t kTitleSize = 33;

uint16_t word_at(const Bytes& bytes, size_t offset) { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }

// A snapshot file split into its parts; checks that the block length fits.
struct Pak {
  uint16_t address;
  Bytes memory;
  Bytes section;
};

Pak read_pak(const std::string& name) {
  const Bytes file = fuzz_read_file(name);
  FUZZ_CHECK(file.size() >= 4 && file.size() - 4 >= word_at(file, 0));
  const size_t length = word_at(file, 0);
  return {word_at(file, 2), Bytes(file.begin() + 4, file.begin() + 4 + static_cast<long>(length)),
          Bytes(file.begin() + 4 + static_cast<long>(length), file.end())};
}

Bytes title(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(kTitleSize, 0);
  return bytes;
}

// The short data section snapmill writes: title, debug record, PC.
void check_short_section(const Bytes& section, uint16_t pc, bool debug, uint16_t debug_address) {
  FUZZ_CHECK(section.size() == (debug ? 39u : 35u));
  FUZZ_CHECK(std::equal(section.begin(), section.begin() + kTitleSize, title("GAME").begin()));
  if (debug) FUZZ_CHECK(section[33] == 0x00 && section[34] == 0x01 && word_at(section, 35) == debug_address);
  FUZZ_CHECK(word_at(section, section.size() - 2) == pc);
}

std::vector<std::string> part_names(size_t cassette_size) {
  const size_t parts = (cassette_size + kPartData - 1) / kPartData;
  if (parts == 1) return {"GAME.pak"};
  std::vector<std::string> names;
  for (size_t part = 1; part <= parts; ++part) {
    char number[24];
    std::snprintf(number, sizeof number, "%zX", part);
    names.push_back(std::string("GAM") + number + ".pak");
  }
  return names;
}

void check_cassette(std::span<const uint8_t> cassette, bool debug, ToolStatus status) {
  FUZZ_CHECK(status == ToolStatus::Done);
  const std::vector<std::string> names = part_names(cassette.size());
  std::vector<std::string> expected_entries = names;
  expected_entries.push_back("GAME");
  std::sort(expected_entries.begin(), expected_entries.end());
  FUZZ_CHECK(fuzz_folder_entries() == expected_entries);
  Bytes replayed;
  Bytes player;
  for (const std::string& name : names) {
    const Pak pak = read_pak(name);
    FUZZ_CHECK(pak.address == 0xC000 && pak.memory.size() > kPlayerSize && pak.memory.size() <= kPlayerSize + kPartData);
    if (player.empty()) player.assign(pak.memory.begin(), pak.memory.begin() + kPlayerSize);
    FUZZ_CHECK(std::equal(player.begin(), player.end(), pak.memory.begin()));
    replayed.insert(replayed.end(), pak.memory.begin() + kPlayerSize, pak.memory.end());
    check_short_section(pak.section, 0xC000, debug, 0xC080);
  }
  FUZZ_CHECK(std::equal(replayed.begin(), replayed.end(), cassette.begin(), cassette.end()));
}

void check_program_file(std::span<const uint8_t> file, bool debug, ToolStatus status) {
  const bool convertible = file.size() >= 16 && file[9] == 2 && file[11] == 0 && file.size() - 16 <= 65355;
  FUZZ_CHECK((status == ToolStatus::Done) == convertible);
  if (!convertible) {
    FUZZ_CHECK(fuzz_folder_entries() == std::vector<std::string>{"GAME"});
    return;
  }
  const uint16_t exec = static_cast<uint16_t>(file[12] << 8 | file[13]);
  const uint16_t load = static_cast<uint16_t>(file[14] << 8 | file[15]);
  const Pak pak = read_pak("GAME.pak");
  FUZZ_CHECK(pak.address == load && std::equal(pak.memory.begin(), pak.memory.end(), file.begin() + 16, file.end()));
  check_short_section(pak.section, exec, debug, exec);
}

bool has_form_length(size_t length) { return length == 35 || length == 39 || length == 353 || length == 359; }

void check_snapshot(std::span<const uint8_t> file, bool debug, ToolStatus status) {
  const size_t block = file.size() >= 4 ? (file[0] | file[1] << 8) : 0;
  const bool convertible = file.size() >= 4 && block < 65520 && file.size() - 4 >= block &&
                           has_form_length(file.size() - 4 - block) && !debug;
  FUZZ_CHECK((status == ToolStatus::Done) == convertible);
  if (!convertible) {
    FUZZ_CHECK(fuzz_folder_entries() == std::vector<std::string>{"GAME"});
    return;
  }
  const Bytes once = fuzz_read_file("GAME.pak");
  FUZZ_CHECK(std::equal(file.begin(), file.begin() + 4 + static_cast<long>(block), once.begin()));
  FUZZ_CHECK(snapmill_run({false, "GAME.pak"}) == ToolStatus::Done);
  const Bytes twice = fuzz_read_file("GAME.pak");
  const bool ordinary = file.size() - 4 - block == 35 || file.size() - 4 - block == 353;
  if (ordinary) {
    FUZZ_CHECK(std::equal(twice.begin(), twice.end(), file.begin(), file.end()));
  } else {
    FUZZ_CHECK(snapmill_run({false, "GAME.pak"}) == ToolStatus::Done);
    FUZZ_CHECK(fuzz_read_file("GAME.pak") == once);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_enter_scratch_folder();
  const bool debug = data[0] & 1;
  const std::span<const uint8_t> file(data + 1, size - 1);
  fuzz_write_file("GAME", file);
  const ToolStatus status = snapmill_run({debug, "GAME"});
  const int first_byte = file.empty() ? -1 : file[0];
  if (first_byte == 0x55) {
    check_cassette(file, debug, status);
  } else if (first_byte == 0xA1) {
    check_program_file(file, debug, status);
  } else {
    check_snapshot(file, debug, status);
  }
  return 0;
}
