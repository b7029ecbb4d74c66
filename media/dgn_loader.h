// Loading program files (ROM images and cartridges) into the emulated memory.
#pragma once
#include <cstdint>

// SecondRomOfPair reads only a 32 KB dump holding both Dragon 64 ROMs: its
// second half goes to the second ROM.
enum class DgnLoadMode : uint8_t { Rom, SecondRom, Cartridge, SecondRomOfPair };

// Where images are looked for first, before the current directory.
constexpr const char* kImageDirectory = "CARTRIGE";

struct CartridgeInfo {
  char name[9] = "None";
  uint16_t area_start = 0xC000;
  uint16_t area_end = 0xC000;
  bool present = false;  // a cartridge is plugged in: its CART line pulses CB1 of PIA 1
};

// Looks for "CARTRIGE\name.DGN", then "name.DGN" (plain files only); returns
// true when the file was found and read. In the two ROM modes a file of
// exactly 16 KB (in Rom mode also 32 KB, both Dragon 64 ROMs) is a dump of the
// ROM itself, loaded whole; every other file is a program file, whose data go
// only where the mode allows (Rom: $8000-$BFFF; SecondRom: the second ROM's
// 16384 bytes; Cartridge: from the load address to the end of the part of
// memory it lies in, RAM $0000-$7FFF, ROM $8000-$BFFF or cartridge area
// $C000-$FEFF); the file is read no further. stored, when given, receives the
// number of data bytes stored.
bool load_dgn_image(const char* name, DgnLoadMode mode, uint32_t* stored = nullptr);
