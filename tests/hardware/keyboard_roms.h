// Small Dragon 32 ROM images that read the keyboard or joysticks, for whole runs of the
// emulator: where the program stands when F10 stops it shows what it saw.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <iterator>
#include <vector>

#include "support/mini_assembler.h"

constexpr uint16_t kRomStart = 0x8000;
constexpr uint16_t kRomKeyboardPoll = 0xBBE5;
constexpr uint16_t kRomJoystickRead = 0xBD52;

// A Dragon 32 ROM image file whose reset entry is the program.
inline std::vector<uint8_t> rom_file(const MiniAssembler& program) {
  std::vector<uint8_t> rom(0x4000, 0x12);  // NOP
  const std::vector<uint8_t> code = program.finish();
  std::copy(code.begin(), code.end(), rom.begin());
  rom[0xBEC0 - kRomStart] = 0x00;            // the Dragon 32's identification byte
  rom[kRomKeyboardPoll - kRomStart] = 0x39;  // RTS
  rom[kRomJoystickRead - kRomStart] = 0x39;
  rom[0xBFFE - kRomStart] = kRomStart >> 8;  // reset vector
  rom[0xBFFF - kRomStart] = kRomStart & 0xFF;
  const uint8_t header[] = {0xA1, 'D', 'R', 'A', 'G', 'R', 'O', 'M', ' ', 2, 0, 0, 0x80, 0x00, 0x80, 0x00};
  std::vector<uint8_t> file(std::begin(header), std::end(header));
  file.resize(sizeof header + rom.size());
  std::copy(rom.begin(), rom.end(), file.begin() + sizeof header);
  return file;
}

// Calls the ROM's keyboard poll routine until it returns A, then stops at "found".
inline MiniAssembler key_waiter() {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})  // LDS #$7F00
      .label("poll").emit({0xBD, 0xBB, 0xE5})  // JSR $BBE5
      .emit({0x81, 'A'})                      // CMPA #'A'
      .branch(0x26, "poll")                   // BNE poll
      .label("found").branch(0x20, "found");  // BRA found
  return program;
}

// Scans columns 2 and 7 of the matrix itself until 2 and SHIFT are both down.
inline MiniAssembler shifted_2_scanner() {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})        // LDS #$7F00
      .emit({0x7F, 0xFF, 0x03})                  // CLR $FF03: direction register B
      .emit({0x86, 0xFF, 0xB7, 0xFF, 0x02})      // LDA #$FF, STA $FF02: all outputs
      .emit({0x86, 0x04, 0xB7, 0xFF, 0x03})      // LDA #4, STA $FF03
      .emit({0xB7, 0xFF, 0x01})                  // STA $FF01
      .emit({0x86, 0x7B, 0xB7, 0xFF, 0x02})      // LDA #$7B, STA $FF02: columns 2 and 7
      // Until both rows read released (the fire buttons read pressed until first sampled) ...
      .label("released").emit({0xB6, 0xFF, 0x00, 0x84, 0x41, 0x81, 0x41})  // LDA $FF00, ANDA #$41, CMPA #$41
      .branch(0x26, "released")
      // ... then until both are down.
      .label("pressed").emit({0xB6, 0xFF, 0x00, 0x84, 0x41})  // LDA $FF00, ANDA #$41
      .branch(0x26, "pressed")
      .label("found").branch(0x20, "found");
  return program;
}

// Calls the ROM's joystick routine until the first joystick's X value at
// $015A is x, then stops at "found".
inline MiniAssembler joystick_waiter(uint8_t x) {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})       // LDS #$7F00
      .label("read").emit({0xBD, 0xBD, 0x52})  // JSR $BD52
      .emit({0xB6, 0x01, 0x5A, 0x81, x})       // LDA $015A, CMPA #x
      .branch(0x26, "read")                    // BNE read
      .label("found").branch(0x20, "found");   // BRA found
  return program;
}

// The emulator's last line when F10 stops it with the program counter at pc.
inline std::string break_line(uint16_t pc) {
  char line[64];
  std::snprintf(line, sizeof line, "ORVELLE <DEBUG>: Break @ %04X\n", pc);
  return line;
}
