// DEVELOPERS: read /work/main/DEVELOPERS.md (owner rules, how to share this tree) before writing code here.
// The I/O page $FF00-$FFFF: the two PIAs, the SAM and the emulator's own bytes.
#pragma once
#include <cstdint>

uint8_t io_read(uint16_t addr);
void io_write(uint16_t addr, uint8_t value);
