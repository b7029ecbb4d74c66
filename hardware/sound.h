// The machine's sound. Two outputs reach the speaker:
// - the 6-bit DAC, bits 7-2 of PIA1 port A ($FF20), through the analogue
//   multiplexer when it selects the DAC (CA2 and CB2 of PIA0 both low) and
//   sound is enabled (CB2 of PIA1 high);
// - the single-bit output, bit 1 of PIA1 port B ($FF22), whatever the
//   multiplexer selects.
// Writes of those registers record the speaker's new level with the cycle of
// the field at which they happened; once a field, the field's levels become
// samples for the PC's sound output.
#pragma once
#include <cstdint>

// The speaker's level in DAC steps: the DAC's 0-63, plus as much again when the
// single bit is set.
constexpr int kSingleBitSteps = 63;
constexpr int kMaxLevel = 63 + kSingleBitSteps;

// A field can hold a level change per register write of every few cycles.
constexpr uint32_t kMaxLevelChanges = 8192;

struct LevelChange {
  uint32_t cycle;  // within the field
  uint8_t level;
};

struct SoundState {
  uint8_t field_start_level = 0;  // the level when the field began
  uint8_t level = 0;              // the level after the last recorded change
  uint32_t change_count = 0;
  LevelChange changes[kMaxLevelChanges] = {};
  // The sample being made spans fields: how far it has come and what it holds,
  // in units of 1/(cycle rate x sample rate) of a second.
  int64_t sample_units = 0;
  int64_t sample_area = 0;  // level x units
  // The DC-blocking filter's last input and output, in PCM units.
  double filter_in = 0.0;
  double filter_out = 0.0;
};


// The I/O page has stored a write of a PIA register (at its folded address).
void sound_pia_written(uint16_t addr);
// The field point: the field, field_cycles long, becomes samples for the PC.
void sound_field(uint32_t field_cycles);
