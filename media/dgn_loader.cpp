#include "media/dgn_loader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/address_space.h"
#include "platform/dos.h"
#include "core/machine.h"


namespace {

constexpr int kSignature = 0xA1;
constexpr int kNameLength = 8;
constexpr int kIgnoredHeaderBytes = 5;  // file type, a spare byte, distribution flag, execution address
constexpr uint16_t kRomBase = 0x8000;
constexpr uint32_t kRomSize = 0x4000;

// The parts of memory a cartridge may fill, each up to its own end: data that
// would run on past it, into the ROM or the I/O page, are dropped.
struct MemoryArea {
  uint16_t first;
  uint16_t last;
};
constexpr MemoryArea kCartridgeAreas[] = {{0x0000, 0x7FFF}, {0x8000, 0xBFFF}, {0xC000, 0xFEFF}};
static_assert(kCartridgeAreas[2].last < 0xFF00, "the I/O page takes no cartridge data");

// Where a load may put its data.
struct LoadTarget {
  uint8_t* memory;
  uint32_t room;
};

// The cartridge directory first, then the current directory.
FILE* open_image(const char* name) {
  const std::string in_cartridge_directory = std::string(kImageDirectory) + "\\" + name + ".DGN";
  if (FILE* file = dos_open_existing(in_cartridge_directory.c_str())) return file;
  const std::string in_current_directory = std::string(name) + ".DGN";
  return dos_open_existing(in_current_directory.c_str());
}

// Reads count header bytes; false when the file ends first.
bool read_header_bytes(FILE* file, uint8_t* bytes, int count) {
  return std::fread(bytes, 1, count, file) == static_cast<size_t>(count);
}

// A file that ends inside the load address reads end-of-file values there: $FF bytes.
uint16_t read_load_address(FILE* file) {
  const int high = std::fgetc(file);
  const int low = std::fgetc(file);
  return static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}

uint32_t cartridge_room(uint16_t load_address) {
  for (const MemoryArea& area : kCartridgeAreas) {
    if (load_address >= area.first && load_address <= area.last) return area.last - load_address + 1u;
  }
  return 0;
}

LoadTarget load_target(DgnLoadMode mode, uint16_t load_address) {
  switch (mode) {
    case DgnLoadMode::Rom: return {bus.address_space.get() + kRomBase, kRomSize};
    case DgnLoadMode::SecondRom:
    case DgnLoadMode::SecondRomOfPair: return {bus.second_rom.get(), kSecondRomSize};
    case DgnLoadMode::Cartridge: {
      const uint32_t room = cartridge_room(load_address);
      return {room ? bus.address_space.get() + load_address : nullptr, room};
    }
  }
  return {nullptr, 0};
}

// ---- ROM dumps: the ROM's bytes with no header, as read from the chip ----

constexpr long kRomDumpSize = 0x4000;
constexpr long kRomPairDumpSize = 2 * kRomDumpSize;

long file_size(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;  // a pipe: never a dump
  const long size = std::ftell(file);
  std::rewind(file);
  return size;
}

bool is_rom_dump(DgnLoadMode mode, long size) {
  switch (mode) {
    case DgnLoadMode::Rom: return size == kRomDumpSize || size == kRomPairDumpSize;
    case DgnLoadMode::SecondRom: return size == kRomDumpSize;
    case DgnLoadMode::SecondRomOfPair: return size == kRomPairDumpSize;
    case DgnLoadMode::Cartridge: return false;
  }
  return false;
}

// The first 16 KB go to $8000 (or the second ROM); of a pair, the second
// ROM takes the second half.
bool load_rom_dump(FILE* file, DgnLoadMode mode) {
  if (mode == DgnLoadMode::SecondRomOfPair && std::fseek(file, kRomDumpSize, SEEK_SET) != 0) return false;
  uint8_t* target = mode == DgnLoadMode::Rom ? &bus.address_space[kRomBase] : bus.second_rom.get();
  return std::fread(target, 1, kRomDumpSize, file) == static_cast<size_t>(kRomDumpSize);
}

}  // namespace

bool load_dgn_image(const char* name, DgnLoadMode mode, uint32_t* stored) {
  FILE* file = open_image(name);
  if (!file) return false;
  const long size = file_size(file);
  if (mode == DgnLoadMode::SecondRomOfPair || is_rom_dump(mode, size)) {
    const bool loaded = is_rom_dump(mode, size) && load_rom_dump(file, mode);
    std::fclose(file);
    if (loaded && stored) *stored = kRomDumpSize;
    return loaded;
  }

  uint8_t signature;
  uint8_t header_name[kNameLength];
  uint8_t ignored[kIgnoredHeaderBytes];
  if (!read_header_bytes(file, &signature, 1) || signature != kSignature ||
      !read_header_bytes(file, header_name, kNameLength) || !read_header_bytes(file, ignored, kIgnoredHeaderBytes)) {
    std::fclose(file);
    return false;
  }
  if (mode == DgnLoadMode::Cartridge) {
    std::memcpy(cartridge_info.name, header_name, kNameLength);
    cartridge_info.name[kNameLength] = '\0';
  }
  uint16_t load_address = read_load_address(file);
  if (mode == DgnLoadMode::Rom) load_address = kRomBase;
  // Reading stops when the target is full, however long the file.
  const LoadTarget target = load_target(mode, load_address);
  const uint32_t data_bytes = target.room ? static_cast<uint32_t>(std::fread(target.memory, 1, target.room, file)) : 0;
  std::fclose(file);
  if (mode == DgnLoadMode::Cartridge) {
    cartridge_info.area_start = load_address;
    cartridge_info.area_end = static_cast<uint16_t>(load_address + data_bytes - 1);
    cartridge_info.present = true;
  }
  if (stored) *stored = data_bytes;
  return true;
}
