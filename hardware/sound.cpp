#include "hardware/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/address_space.h"
#include "core/main_loop.h"
#include "platform/audio.h"

SoundState sound;

namespace {

constexpr uint16_t kIoPage = 0xFF00;
constexpr uint16_t kPia0ControlA = 0xFF01;  // CA2: multiplexer select 1
constexpr uint16_t kPia0ControlB = 0xFF03;  // CB2: multiplexer select 2
constexpr uint16_t kPia1DataA = 0xFF20;     // bits 7-2: the DAC
constexpr uint16_t kPia1DataB = 0xFF22;     // bit 1: the single-bit output
constexpr uint16_t kPia1ControlB = 0xFF23;  // CB2: sound enable

constexpr uint64_t register_bit(uint16_t addr) { return uint64_t{1} << (addr - kIoPage); }
// The PIA registers (folded addresses $FF00-$FF3F) whose writes can change the level.
constexpr uint64_t kSoundRegisters = register_bit(kPia0ControlA) | register_bit(kPia0ControlB) |
                                     register_bit(kPia1DataA) | register_bit(kPia1DataB) |
                                     register_bit(kPia1ControlB);

// The processor clock: 14.31818 MHz / 16.
constexpr int64_t kCyclesPerSecond = 894886;
// Time is counted in units of 1/(kCyclesPerSecond x kAudioSampleRate) s, so
// that both a cycle and a sample are whole numbers of them.
constexpr int64_t kUnitsPerCycle = kAudioSampleRate;
constexpr int64_t kUnitsPerSample = kCyclesPerSecond;

// A first-order high-pass at about 5 Hz takes away the level the speaker
// rests at: a machine that leaves its DAC at mid level is quiet.
constexpr double kDcBlockCutoffHz = 5.0;
constexpr double kDcBlockPole = 1.0 - 2 * std::numbers::pi * kDcBlockCutoffHz / kAudioSampleRate;
// The largest swing, every DAC step and the single bit, stays well inside 16 bits.
constexpr double kAmplitudePerStep = 200.0;
static_assert(kMaxLevel * kAmplitudePerStep < 32767);

constexpr size_t kSampleBlock = 1024;

// A PIA's CA2 or CB2 carries bit 3 of its control register while bits 5-4
// make it an output (11); in every other mode it is taken as low.
bool control_line_high(uint8_t control) { return (control & 0x38) == 0x38; }

uint8_t level_from_registers() {
  const uint8_t* io = bus.address_space;
  const bool dac_selected = !control_line_high(io[kPia0ControlA]) && !control_line_high(io[kPia0ControlB]);
  const bool sound_enabled = control_line_high(io[kPia1ControlB]);
  const int dac = dac_selected && sound_enabled ? io[kPia1DataA] >> 2 : 0;
  const int single_bit = (io[kPia1DataB] & 0x02) ? kSingleBitSteps : 0;
  return static_cast<uint8_t>(dac + single_bit);
}

void record_level(uint8_t level) {
  if (level == sound.level) return;
  sound.level = level;
  uint32_t cycle = cycle_count;
  if (sound.change_count > 0) {
    LevelChange& last = sound.changes[sound.change_count - 1];
    cycle = std::max(cycle, last.cycle);  // a reset within the field starts the count again
    if (sound.change_count == kMaxLevelChanges) {  // later changes of this field merge into the last
      last.level = level;
      return;
    }
  }
  sound.changes[sound.change_count++] = {cycle, level};
}

struct SampleBlock {
  int16_t samples[kSampleBlock];
  size_t count = 0;
};

void flush(SampleBlock& block) {
  if (block.count > 0) pc_audio_play(block.samples, block.count);
  block.count = 0;
}

// One sample: the level averaged over the sample's time, less its slow drift.
void emit(SampleBlock& block, double level) {
  const double out = level - sound.filter_in + kDcBlockPole * sound.filter_out;
  sound.filter_in = level;
  sound.filter_out = out;
  const long pcm = std::lround(std::clamp(out * kAmplitudePerStep, -32768.0, 32767.0));
  block.samples[block.count++] = static_cast<int16_t>(pcm);
  if (block.count == kSampleBlock) flush(block);
}

// The level held for a number of cycles; every sample completed on the way is emitted.
void hold(SampleBlock& block, uint8_t level, uint32_t cycles) {
  int64_t units = int64_t{cycles} * kUnitsPerCycle;
  while (sound.sample_units + units >= kUnitsPerSample) {
    const int64_t taken = kUnitsPerSample - sound.sample_units;
    sound.sample_area += level * taken;
    emit(block, static_cast<double>(sound.sample_area) / kUnitsPerSample);
    units -= taken;
    sound.sample_units = 0;
    sound.sample_area = 0;
  }
  sound.sample_units += units;
  sound.sample_area += level * units;
}

void make_samples(uint32_t field_cycles) {
  SampleBlock block;
  uint32_t at = 0;
  uint8_t level = sound.field_start_level;
  for (uint32_t k = 0; k < sound.change_count; ++k) {
    const uint32_t cycle = std::min(sound.changes[k].cycle, field_cycles);
    hold(block, level, cycle - at);
    at = cycle;
    level = sound.changes[k].level;
  }
  hold(block, level, field_cycles - at);
  flush(block);
}

}  // namespace

void sound_pia_written(uint16_t addr) {
  const unsigned offset = addr - kIoPage;
  if (offset < 64 && (kSoundRegisters >> offset & 1)) record_level(level_from_registers());
}

void sound_field(uint32_t field_cycles) {
  if (pc_audio_wanted()) make_samples(field_cycles);
  sound.change_count = 0;
  // The registers can change without a write of them: a reset clears the PIAs.
  sound.field_start_level = sound.level = level_from_registers();
}
