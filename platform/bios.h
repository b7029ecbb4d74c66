// The PC BIOS services the emulator uses: the equipment list, the keyboard,
// the printer and serial ports, the game port and the clock.
#pragma once
#include <cstdint>

// The BIOS equipment list word: bits 15-14 parallel ports, bits 11-9 serial
// ports, bit 8 clear when a game adapter is present.
uint16_t bios_equipment_word();
// Tests and the frontend set what the machine has.
void bios_set_equipment(int parallel_ports, int serial_ports, bool game_adapter);
