// Small Dragon 32 ROM programs that make sound, for whole runs of the emulator.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "hardware/keyboard_roms.h"
#include "support/mini_assembler.h"

// The processor clock the sound is timed by.
constexpr double kCyclesPerSecond = 894886;

// Direction registers: the DAC bits and the single bit outputs; then the
// data registers, the multiplexer on the DAC and sound enabled.
inline void set_up_sound_outputs(MiniAssembler& program) {
  program.emit({0x10, 0xCE, 0x7F, 0x00})  // LDS #$7F00
      .emit({0x86, 0xFC, 0xB7, 0xFF, 0x20})  // LDA #$FC, STA $FF20: direction A
      .emit({0x86, 0x02, 0xB7, 0xFF, 0x22})  // LDA #$02, STA $FF22: direction B
      .emit({0x86, 0x34, 0xB7, 0xFF, 0x01})  // LDA #$34, STA $FF01: CA2 low, data A
      .emit({0xB7, 0xFF, 0x03})              // STA $FF03: CB2 low
      .emit({0xB7, 0xFF, 0x21})              // STA $FF21: data
      .emit({0x86, 0x3C, 0xB7, 0xFF, 0x23})  // LDA #$3C, STA $FF23: CB2 high, sound on
      .emit({0x4F});                         // CLRA
}

// Waits 3 + 8 * count cycles.
inline void delay(MiniAssembler& program, uint16_t count, const std::string& name) {
  program.emit({0x8E}).word(count)                        // LDX #count
      .label(name).emit({0x30, 0x1F}).branch(0x26, name);  // LEAX -1,X; BNE
}

// Toggles the single bit every 13 + 8 * count cycles.
inline MiniAssembler single_bit_square(uint16_t count) {
  MiniAssembler program(kRomStart);
  set_up_sound_outputs(program);
  program.label("toggle").emit({0x88, 0x02})  // EORA #2
      .emit({0xB7, 0xFF, 0x22});               // STA $FF22
  delay(program, count, "wait");
  program.branch(0x20, "toggle");  // BRA toggle
  return program;
}

// Writes the DAC's 64 levels in turn, each held 13 + 8 * count cycles, for ever.
inline MiniAssembler dac_ramp(uint16_t count) {
  MiniAssembler program(kRomStart);
  set_up_sound_outputs(program);
  program.label("level").emit({0xB7, 0xFF, 0x20});  // STA $FF20
  delay(program, count, "wait");
  program.emit({0x8B, 0x04})    // ADDA #4
      .branch(0x26, "level")    // BNE level
      .branch(0x20, "level");   // BRA level
  return program;
}

// Toggles the single bit three times, each after 10 + 8 * count cycles, then
// the DAC between 0 and $FC, for ever: the single bit at three times the
// DAC's frequency. The bytes in after_set_up run once after the set-up, to
// switch the DAC off the speaker.
inline MiniAssembler single_bit_over_dac(uint16_t count, std::initializer_list<uint8_t> after_set_up) {
  MiniAssembler program(kRomStart);
  set_up_sound_outputs(program);
  program.emit(after_set_up).emit({0x4F, 0x5F});  // CLRA, CLRB
  program.label("top");
  for (const char* wait : {"wait1", "wait2", "wait3"}) {
    program.emit({0x88, 0x02})     // EORA #2
        .emit({0xB7, 0xFF, 0x22});  // STA $FF22
    delay(program, count, wait);
  }
  program.emit({0xC8, 0xFC})     // EORB #$FC
      .emit({0xF7, 0xFF, 0x20})  // STB $FF20
      .branch(0x20, "top");      // BRA top
  return program;
}
