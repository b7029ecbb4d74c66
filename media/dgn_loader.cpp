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

// The cartridge directory first, then the current directory.
FILE* open_image(const char* name) {
  const std::string in_cartridge_directory = std::string(kImageDirectory) + "\\" + name + ".DGN";
  if (FILE* file = dos_open(in_cartridge_directory.c_str(), "rb")) return file;
  const std::string in_current_directory = std::string(name) + ".DGN";
  return dos_open(in_current_directory.c_str(), "rb");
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

// Stores one data byte; bytes beyond the memory they are meant for are dropped.
void store_data_byte(DgnLoadMode mode, uint16_t load_address, uint32_t index, uint8_t value) {
  if (mode == DgnLoadMode::SecondRom) {
    if (index < kSecondRomSize) bus.second_rom[index] = value;
    return;
  }
  const uint32_t address = load_address + index;
  if (address < kAddressSpaceSize) bus.address_space[address] = value;
}

uint32_t load_data(FILE* file, DgnLoadMode mode, uint16_t load_address) {
  uint8_t chunk[4096];
  uint32_t count = 0;
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    for (size_t k = 0; k < got; ++k) store_data_byte(mode, load_address, count++, chunk[k]);
  return count;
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

bool load_dgn_image(const char* name, DgnLoadMode mode) {
  FILE* file = open_image(name);
  if (!file) return false;
  const long size = file_size(file);
  if (mode == DgnLoadMode::SecondRomOfPair || is_rom_dump(mode, size)) {
    const bool loaded = is_rom_dump(mode, size) && load_rom_dump(file, mode);
    std::fclose(file);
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
  const uint32_t data_bytes = load_data(file, mode, load_address);
  std::fclose(file);
  if (mode == DgnLoadMode::Cartridge) {
    cartridge_info.area_start = load_address;
    cartridge_info.area_end = static_cast<uint16_t>(load_address + data_bytes - 1);
    cartridge_info.present = true;
  }
  return true;
}
