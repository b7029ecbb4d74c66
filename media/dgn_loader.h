// Loading program files (ROM images and cartridges) into the emulated memory.
#pragma once
#include <cstdint>

enum class DgnLoadMode : uint8_t { Rom, SecondRom, Cartridge };

struct CartridgeInfo {
  char name[9] = "None";
  uint16_t area_start = 0xC000;
  uint16_t area_end = 0xC000;
};

// Looks for "CARTRIGE\name.DGN", then "name.DGN"; returns true when the file
// was found and read.
bool load_dgn_image(const char* name, DgnLoadMode mode);
