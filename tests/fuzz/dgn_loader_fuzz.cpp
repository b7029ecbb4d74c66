// load_dgn_image in its three modes, on any file: the first input byte picks
// the mode (and where the file lies), the rest is the file. The loader stores
// exactly the data bytes its target has room for, touches no other byte of
// the emulated memory, and records a cartridge area that never wraps.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "core/address_space.h"
#include "media/dgn_loader.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint8_t kFill = 0xE5;  // what memory holds before the load
constexpr size_t kHeaderSize = 16;

// The memory a mode loads into, and where in it the data may go.
struct Target {
  uint8_t* memory;
  size_t memory_size;
  size_t offset;
  size_t room;
};

// Worked out from the file's own bytes.
Target expected_target(DgnLoadMode mode, std::span<const uint8_t> file) {
  if (mode == DgnLoadMode::Rom) return {bus.address_space.get(), kAddressSpaceSize, 0x8000, 0x4000};
  if (mode == DgnLoadMode::SecondRom) return {bus.second_rom.get(), kSecondRomSize, 0, kSecondRomSize};
  const uint8_t high = file.size() > 14 ? file[14] : 0xFF;  // a missing byte reads as end of file
  const uint8_t low = file.size() > 15 ? file[15] : 0xFF;
  const size_t load = high << 8 | low;
  const size_t area_end = load < 0x8000 ? 0x8000 : load < 0xC000 ? 0xC000 : load < 0xFF00 ? 0xFF00 : load;
  return {bus.address_space.get(), kAddressSpaceSize, load, area_end - load};
}

bool untouched(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t byte) { return byte == kFill; });
}

// Everything but the stored bytes still holds the fill, in both memories.
void check_rest_untouched(const Target& target, size_t stored) {
  for (const auto& [memory, size] : {std::pair<uint8_t*, size_t>{bus.address_space.get(), kAddressSpaceSize}, {bus.second_rom.get(), kSecondRomSize}}) {
    const size_t from = memory == target.memory ? std::min(target.offset, size) : size;
    const size_t to = memory == target.memory ? std::min(target.offset + stored, size) : size;
    FUZZ_CHECK(untouched(memory, memory + from) && untouched(memory + to, memory + size));
  }
}

void allocate_memory() {
  if (bus.address_space) return;
  bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
  bus.second_rom = std::make_unique<uint8_t[]>(kSecondRomSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_enter_scratch_folder();
  allocate_memory();
  std::memset(bus.address_space.get(), kFill, kAddressSpaceSize);
  std::memset(bus.second_rom.get(), kFill, kSecondRomSize);
  cartridge_info = CartridgeInfo{};
  const DgnLoadMode mode = static_cast<DgnLoadMode>(data[0] % 3);
  const std::span<const uint8_t> file(data + 1, size - 1);
  fuzz_write_file((data[0] & 0x80) ? "cartrige/Fuzz.dgn" : "FUZZ.DGN", file);

  uint32_t stored = 0;
  const bool loaded = load_dgn_image("fuzz", mode, &stored);
  // A ROM mode takes a file of exactly 16 KB (the main ROM also 32 KB) whole, as a dump of the chip.
  const bool dump = (mode == DgnLoadMode::Rom && (file.size() == 0x4000 || file.size() == 0x8000)) ||
                    (mode == DgnLoadMode::SecondRom && file.size() == 0x4000);
  FUZZ_CHECK(loaded == (dump || (file.size() >= 14 && file[0] == 0xA1)));
  const Target target = expected_target(mode, file);
  if (!loaded) {
    check_rest_untouched(target, 0);
    return 0;
  }
  const size_t data_start = dump ? 0 : kHeaderSize;
  const size_t data_bytes = file.size() > data_start ? file.size() - data_start : 0;
  FUZZ_CHECK(stored == std::min(data_bytes, target.room));
  if (stored > 0) {
    FUZZ_CHECK(target.offset + stored <= target.memory_size);
    FUZZ_CHECK(std::equal(file.begin() + data_start, file.begin() + data_start + stored, target.memory + target.offset));
  }
  check_rest_untouched(target, stored);
  if (mode == DgnLoadMode::Cartridge) {
    FUZZ_CHECK(std::memcmp(cartridge_info.name, file.data() + 1, 8) == 0 && cartridge_info.name[8] == '\0');
    const uint16_t start = cartridge_info.area_start;
    FUZZ_CHECK(cartridge_info.area_end == static_cast<uint16_t>(start + stored - 1));
    if (stored > 0) FUZZ_CHECK(cartridge_info.area_end >= start && cartridge_info.area_end < 0xFF00);
  }
  return 0;
}
