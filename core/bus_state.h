// The memory behind the emulated address space.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/machine_config.h"
#include "core/memory_map.h"

// The processor's reads and writes find plain memory through one pointer per
// 256-byte page; a null page takes the full path of the bus. The tables are
// made for the values below and remade when one of them changes.
constexpr int kPageShift = 8;
constexpr int kPageCount = 256;
constexpr uint16_t kPageOffsetMask = 0xFF;

struct PageMapKey {
  const uint8_t* address_space = nullptr;
  const uint8_t* upper_ram = nullptr;
  const uint8_t* second_rom = nullptr;
  Architecture architecture = Architecture::Dragon32;
  uint8_t map_type = 0;
  bool main_rom_selected = false;  // the Dragon 64's bit 2 of $FF22
  uint16_t display_start = 0;
  uint16_t display_end = 0;
  bool operator==(const PageMapKey&) const = default;
};

struct BusState {
  std::unique_ptr<uint8_t[]> address_space;  // kAddressSpaceSize bytes
  std::unique_ptr<uint8_t[]> upper_ram;      // Dragon 64 and CoCo only: kUpperRamSize bytes
  std::unique_ptr<uint8_t[]> second_rom;     // Dragon 64 only: kSecondRomSize bytes
  bool second_rom_loaded = false;
  Architecture architecture = Architecture::Dragon32;
  uint8_t map_type = 0;     // 0 ROM map, 1 all-RAM map
  uint8_t case_flag = 0xFF; // last value written to $0149
  // Reads below this address come straight from address_space: all RAM
  // below $8000, and up to the I/O page while the main ROM and cartridge
  // area are what the processor sees above it (0 until the tables are made).
  uint16_t plain_read_limit = 0;
  std::array<const uint8_t*, kPageCount> read_pages{};
  std::array<uint8_t*, kPageCount> write_pages{};
  PageMapKey pages_made_for;
};
