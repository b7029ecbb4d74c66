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
  const char* names[2];        // as the info screen names it, in memory map 0 and map 1
  uint8_t identification;      // the main ROM's byte at $BEC0
  const char* rom_file;        // the ROM image a machine option asks for
  const char* rom_read_error;
  uint16_t pia_fold_mask;      // PIA addresses decoded: the Dragon 64 has eight a PIA, the others four
  bool has_upper_ram;          // 64 KB: the SAM's all-RAM map and upper_ram
  bool has_second_rom;         // a second 16 KB ROM selected by bit 2 of $FF22
  bool rom_select;             // bit 2 of $FF22 switches the main ROM in and out
  bool coco_keyboard_rows;     // the Tandy keyboard's row order
  bool serial_printer;         // the printer takes serial frames on bit 1 of $FF20, not a parallel strobe
  bool ntsc_video;             // an NTSC television, whose picture makes artifact colours
  uint16_t snapshot_return;    // where a loaded snapshot's RTS goes: the ROM's command loop
  std::array<uint16_t, kRomTrapCount> trap_pc;  // each routine's entry + 1, as pc stands after the fetch
  uint16_t first_trap_pc = 0, last_trap_pc = 0;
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
    make_profile({.architecture = Architecture::Dragon32,
                  .names = {"Dragon 32", "Dragon 32"},  // it has no all-RAM map
                  .identification = 0x00,
                  .rom_file = "d32rom",
                  .rom_read_error = "Error Reading D32ROM.DGN",
                  .pia_fold_mask = 0xFF23,
                  .has_upper_ram = false,
                  .has_second_rom = false,
                  .rom_select = false,
                  .coco_keyboard_rows = false,
                  .serial_printer = false,
                  .ntsc_video = false,
                  .snapshot_return = 0x8371,
                  .trap_pc = kDragonTraps}),
    make_profile({.architecture = Architecture::Dragon64,
                  .names = {"Dragon 64 (Map 0)", "Dragon 64 (Map 1)"},
                  .identification = 0x07,
                  .rom_file = "d64rom",
                  .rom_read_error = "Error Reading D64ROM.DGN",
                  .pia_fold_mask = 0xFF27,
                  .has_upper_ram = true,
                  .has_second_rom = true,
                  .rom_select = true,
                  .coco_keyboard_rows = false,
                  .serial_printer = false,
                  .ntsc_video = false,
                  .snapshot_return = 0x8371,
                  .trap_pc = kDragonTraps}),
    make_profile({.architecture = Architecture::TandyCoCo,
                  .names = {"Tandy CoCo (Map 0)", "Tandy CoCo (Map 1)"},
                  .identification = 0x80,
                  .rom_file = "tandyrom",
                  .rom_read_error = "Error Reading TANDYROM.DGN",
                  .pia_fold_mask = 0xFF23,
                  .has_upper_ram = true,
                  .has_second_rom = false,
                  .rom_select = false,
                  .coco_keyboard_rows = true,
                  .serial_printer = true,
                  .ntsc_video = true,
                  .snapshot_return = 0xAC73,
                  .trap_pc = kTandyTraps}),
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
