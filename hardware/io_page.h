// The I/O page $FF00-$FFFF: the two PIAs, the SAM and the emulator's own bytes.
// The register image lives in bus.address_space $FF00-$FFEF.
#pragma once
#include <cstdint>

// The SAM's video mode bits and display offset.
struct SamState {
  uint8_t sam_video_mode = 0;  // V2-V0
  uint16_t display_base = 0;   // F6-F0 as an address, a multiple of $200
};

// The emulator's service interface answers the program's reads of $FFEE
// (register mode) and $FFEF (block mode). It belongs to the user interface,
// above the devices, so start-up plugs it in here; until then the two
// addresses read as the ROM bytes below them.
using ServiceHandler = uint8_t (*)(bool register_mode);
void io_install_service(ServiceHandler handler);

// A plugged-in cartridge ties its CART line to a clock, so CB1 of PIA 1 sees
// edges all the time: sets the CB1 flag (bit 7 of $FF23) and returns whether
// the PIA passes it on as the processor's FIRQ (bit 0 of $FF23). Reading
// $FF22 clears the flag.
bool io_cartridge_line();

uint8_t io_read(uint16_t addr);
void io_write(uint16_t addr, uint8_t value);
