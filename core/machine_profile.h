// What differs between the emulated machines, one row each: adding a machine
// variant is a new row here and little else.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/machine.h"

// The ROM routines the main loop intercepts, in the order of trap_pc.
enum RomTrapKind : uint8_t {
  kTrapKeyboardPoll, kTrapJoystick, kTrapReadBit, kTrapReadByte, kTrapWriteByte, kTrapClose, kTrapCloseEnd,
  kRomTrapCount,
};

struct MachineProfile {
  Architecture architecture;
  uint8_t identification;      // the main ROM's byte at $BEC0
  const char* rom_file;        // the ROM image a machine option asks for
  const char* rom_read_error;
  uint16_t pia_fold_mask;      // PIA addresses decoded: the Dragon 64 has eight a PIA, the others four
  bool has_upper_ram;          // 64 KB: the SAM's all-RAM map and upper_ram
  bool has_second_rom;         // a second 16 KB ROM selected by bit 2 of $FF22
  bool rom_select;             // bit 2 of $FF22 switches the main ROM in and out
  bool coco_keyboard_rows;     // the Tandy keyboard's row order
  uint16_t snapshot_return;    // where a loaded snapshot's RTS goes: the ROM's command loop
  std::array<uint16_t, kRomTrapCount> trap_pc;  // each routine's entry + 1, as pc stands after the fetch
  uint16_t first_trap_pc, last_trap_pc;
};

constexpr std::array<uint16_t, kRomTrapCount> kDragonTraps = {0xBBE6, 0xBD53, 0xBDA6, 0xBDAE, 0xBE13, 0xBDE7, 0xBDE8};
constexpr std::array<uint16_t, kRomTrapCount> kTandyTraps = {0xA1CC, 0xA9DF, 0xA756, 0xA74A, 0xA82B, 0xA7F4, 0xA77D};

constexpr MachineProfile make_profile(MachineProfile row) {
  row.first_trap_pc = *std::min_element(row.trap_pc.begin(), row.trap_pc.end());
  row.last_trap_pc = *std::max_element(row.trap_pc.begin(), row.trap_pc.end());
  return row;
}

// Indexed by Architecture.
constexpr MachineProfile kMachineProfiles[] = {
    make_profile({Architecture::Dragon32, 0x00, "d32rom", "Error Reading D32ROM.DGN", 0xFF23, false, false, false,
                  false, 0x8371, kDragonTraps, 0, 0}),
    make_profile({Architecture::Dragon64, 0x07, "d64rom", "Error Reading D64ROM.DGN", 0xFF27, true, true, true,
                  false, 0x8371, kDragonTraps, 0, 0}),
    make_profile({Architecture::TandyCoCo, 0x80, "tandyrom", "Error Reading TANDYROM.DGN", 0xFF23, true, false,
                  false, true, 0xAC73, kTandyTraps, 0, 0}),
};
static_assert(std::size(kMachineProfiles) == 3);
static_assert(kMachineProfiles[0].architecture == Architecture::Dragon32 &&
              kMachineProfiles[1].architecture == Architecture::Dragon64 &&
              kMachineProfiles[2].architecture == Architecture::TandyCoCo);
static_assert(kMachineProfiles[0].first_trap_pc == 0xBBE6 && kMachineProfiles[0].last_trap_pc == 0xBE13);
static_assert(kMachineProfiles[2].first_trap_pc == 0xA1CC && kMachineProfiles[2].last_trap_pc == 0xA9DF);

inline const MachineProfile& machine_profile(Architecture architecture) {
  return kMachineProfiles[static_cast<int>(architecture)];
}
// The profile of the machine being emulated.
inline const MachineProfile& machine_profile() { return machine_profile(bus.architecture); }
