// The cassette recorder driven as the ROM's routines drive it, in any order.
// Input: eight bytes of tape name, stored through the bus as the ROM stores
// them; a byte giving where the tape file lies (archive, games, the cassette
// folder, or nowhere) and how many whole bytes are read first; a byte giving
// the number of operations that follow; the operations; then the tape file.
//
// What must hold: the bus captures the name; bytes read from a fresh tape are
// the file's bytes, then ones; a tape in archive or games is never changed;
// each recording, once closed, holds exactly the bytes written since its
// open; every file the recorder makes lies in the cassette folder, with a
// name that has no "." before its extension; after a forced close no
// temporary file is left and the recorder is closed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine.h"
#include "core/memory_map.h"
#include "media/formats/cassette_format.h"
#include "media/virtual_cassette.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kHeaderSize = tape_name_length + 2;
constexpr size_t kMaxOperations = 64;
constexpr size_t kMaxFirstReads = 32;
constexpr const char* kTapeFolders[] = {"cassette/archive/", "cassette/games/", "cassette/"};
constexpr size_t kNowhere = 3;

enum class CassetteStep : uint8_t { ReadBit, ReadByte, WriteByte, Close, CloseAtEndOfFile, ForcedClose, NameByte };
constexpr int kCassetteSteps = 7;

void set_up_machine() {
  if (bus.address_space) return;
  bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
}

void store_tape_name(std::span<const uint8_t> name) {
  for (size_t i = 0; i < name.size(); ++i) mem_write(uint16_t(kTapeNameStart + i), name[i]);
}

// A recording under way, as seen from outside the recorder.
struct Recording {
  std::string dos_name;
  std::vector<uint8_t> bytes;
};

void check_recording_in_place(const Recording& recording) {
  std::FILE* file = dos_open(("cassette\\" + recording.dos_name).c_str(), "rb");
  FUZZ_CHECK(file != nullptr);
  std::vector<uint8_t> stored;
  for (int byte; (byte = std::fgetc(file)) != EOF;) stored.push_back(uint8_t(byte));
  std::fclose(file);
  FUZZ_CHECK(stored == recording.bytes);
}

// Runs one operation; keeps track of the recording it starts, extends or ends.
void run(uint8_t code, std::vector<Recording>& finished, Recording& current) {
  const bool was_recording = cassette.mode == CassetteMode::Writing;
  switch (static_cast<CassetteStep>(code % kCassetteSteps)) {
    case CassetteStep::ReadBit: cassette_read_bit(); break;
    case CassetteStep::ReadByte: cassette_read_byte(); break;
    case CassetteStep::WriteByte:
      cpu.a = code;
      cassette_write_byte();
      if (!was_recording && cassette.mode == CassetteMode::Writing) current = {cassette.last_dos_name, {}};
      if (cassette.mode == CassetteMode::Writing) current.bytes.push_back(code);
      break;
    case CassetteStep::Close: bus.address_space[kCassetteBlockType] = 0x01; cassette_close(false); break;
    case CassetteStep::CloseAtEndOfFile:
      bus.address_space[kCassetteBlockType] = cassette_end_of_file_block_type;
      cassette_close(false);
      break;
    case CassetteStep::ForcedClose: cassette_close(true); break;
    case CassetteStep::NameByte: mem_write(uint16_t(kTapeNameStart + code % tape_name_length), code); break;
  }
  // The scratch folder takes every recording, so each one closed is in place.
  if (was_recording && cassette.mode != CassetteMode::Writing) finished.push_back(current);
}

bool made_by_recorder(const std::string& entry) {
  if (entry.rfind("cassette/", 0) != 0) return false;
  const std::string name = entry.substr(entry.find_last_of('/') + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos || name.substr(dot) == ".CAS";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  fuzz_enter_scratch_folder();
  set_up_machine();
  std::memset(bus.address_space.get(), 0, kAddressSpaceSize);
  cassette = VirtualCassette{};
  const std::span<const uint8_t, tape_name_length> name(data, tape_name_length);
  const size_t folder = data[tape_name_length] % 4;
  const size_t first_reads = (data[tape_name_length] >> 2) % kMaxFirstReads;
  const size_t operations = std::min<size_t>(data[tape_name_length + 1] % kMaxOperations, size - kHeaderSize);
  const std::span<const uint8_t> ops(data + kHeaderSize, operations);
  const std::span<const uint8_t> tape(data + kHeaderSize + operations, size - kHeaderSize - operations);

  store_tape_name(name);
  FUZZ_CHECK(std::equal(name.begin(), name.end(), cassette.tape_name));
  const std::string dos_name = cassette_dos_name(name, ".CAS");
  FUZZ_CHECK(dos_name.find('/') == std::string::npos && dos_name.find('.') == dos_name.size() - 4);
  std::filesystem::create_directories("cassette");
  if (folder != kNowhere) fuzz_write_file(kTapeFolders[folder] + dos_name, tape);

  for (size_t i = 0; i < first_reads; ++i) {
    cassette_read_byte();
    const bool from_tape = folder != kNowhere && i < tape.size();
    // A tape named as the name an open leaves behind is found again at its end.
    if (i >= tape.size() && dos_name == "DEFAULT.CAS") break;
    FUZZ_CHECK(cpu.a == (from_tape ? tape[i] : 0xFF));
  }
  std::vector<Recording> finished;
  Recording current;
  for (uint8_t code : ops) run(code, finished, current);
  run(static_cast<uint8_t>(CassetteStep::ForcedClose), finished, current);

  FUZZ_CHECK(cassette.mode == CassetteMode::Closed && cassette.file == nullptr);
  // The last recording of each name is the one in place.
  for (size_t i = 0; i < finished.size(); ++i) {
    const bool replaced_later = std::any_of(finished.begin() + long(i) + 1, finished.end(),
                                            [&](const Recording& r) { return r.dos_name == finished[i].dos_name; });
    if (!replaced_later) check_recording_in_place(finished[i]);
  }
  if (folder == 0 || folder == 1) {
    FUZZ_CHECK(fuzz_read_file(kTapeFolders[folder] + dos_name) == std::vector<uint8_t>(tape.begin(), tape.end()));
  }
  const std::string tape_file = folder == kNowhere ? "" : kTapeFolders[folder] + dos_name;
  for (const std::string& entry : fuzz_folder_entries()) {
    FUZZ_CHECK(entry == "cassette" || entry == "cassette/archive" || entry == "cassette/games" || entry == tape_file ||
               made_by_recorder(entry));
  }
  return 0;
}
