#include "hardware/sound.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "core/address_space.h"
#include "core/machine.h"
#include "core/main_loop.h"
#include "core/memory_map.h"
#include "platform/audio.h"


namespace {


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
constexpr double kAmplitudePerStep = 200.0;
// The filter's output is the level less an average of earlier levels, all
// from 0 to kMaxLevel steps, so it stays within kMaxLevel steps either side
// of 0: no sample needs clamping.
static_assert(kMaxLevel * kAmplitudePerStep < 32767);

constexpr size_t kSampleBlock = 1024;

// kDecay[k]: how much of the filter's output is left k + 1 samples later
// while the level holds still.
constexpr std::array<double, kSampleBlock> decay_table() {
  std::array<double, kSampleBlock> decay{};
  double left = 1.0;
  for (double& entry : decay) entry = left *= kDcBlockPole;
  return decay;
}
constexpr std::array<double, kSampleBlock> kDecay = decay_table();

// A PIA's CA2 or CB2 carries bit 3 of its control register while bits 5-4
// make it an output (11); in every other mode it is taken as low.
bool control_line_high(uint8_t control) { return (control & 0x38) == 0x38; }

uint8_t level_from_registers() {
  const uint8_t* io = bus.address_space.get();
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

// One field's samples in the making. The filter (in PCM units) and the sample
// in progress are copied from the record and back, so that the loops keep them at hand.
struct SampleMaker {
  int16_t block[kSampleBlock];
  size_t count = 0;
  int64_t units = sound.sample_units;
  int64_t area = sound.sample_area;
  double filter_in = sound.filter_in;
  double filter_out = sound.filter_out;
};

void flush(SampleMaker& maker) {
  if (maker.count > 0) pc_audio_play(maker.block, maker.count);
  maker.count = 0;
}

int16_t to_pcm(double value) { return static_cast<int16_t>(static_cast<int32_t>(value + 32768.5) - 32768); }

// One sample of the given level (in PCM units), less its slow drift.
void emit(SampleMaker& maker, double level) {
  const double out = level - maker.filter_in + kDcBlockPole * maker.filter_out;
  maker.filter_in = level;
  maker.filter_out = out;
  maker.block[maker.count++] = to_pcm(out);
  if (maker.count == kSampleBlock) flush(maker);
}

// Samples decaying from the filter's output: eight at a time where they can,
// a fixed count that the compiler turns into vector instructions.
void emit_decay(int16_t* samples, double out, size_t count) {
  constexpr size_t kGroup = 8;
  size_t k = 0;
  for (; k + kGroup <= count; k += kGroup)
    for (size_t j = 0; j < kGroup; ++j) samples[k + j] = to_pcm(out * kDecay[k + j]);
  for (; k < count; ++k) samples[k] = to_pcm(out * kDecay[k]);
}

// Samples of a level held through each of them: after the first, which
// takes the step to the level, the filter's output only decays.
void emit_steady(SampleMaker& maker, uint8_t level, int64_t count) {
  if (count == 0) return;
  emit(maker, level * kAmplitudePerStep);
  for (int64_t left = count - 1; left > 0;) {
    const auto batch = static_cast<size_t>(std::min<int64_t>(left, kSampleBlock - maker.count));
    emit_decay(maker.block + maker.count, maker.filter_out, batch);
    maker.filter_out *= kDecay[batch - 1];
    maker.count += batch;
    left -= batch;
    if (maker.count == kSampleBlock) flush(maker);
  }
}

// The level held for a number of cycles: the sample in progress is completed
// with it, then whole samples at the level follow.
void hold(SampleMaker& maker, uint8_t level, uint32_t cycles) {
  int64_t units = int64_t{cycles} * kUnitsPerCycle;
  if (maker.units + units < kUnitsPerSample) {
    maker.units += units;
    maker.area += level * units;
    return;
  }
  const int64_t taken = kUnitsPerSample - maker.units;
  emit(maker, static_cast<double>(maker.area + level * taken) * (kAmplitudePerStep / kUnitsPerSample));
  units -= taken;
  emit_steady(maker, level, units / kUnitsPerSample);
  units %= kUnitsPerSample;
  maker.units = units;
  maker.area = level * units;
}

void make_samples(uint32_t field_cycles) {
  SampleMaker maker;
  uint32_t at = 0;
  uint8_t level = sound.field_start_level;
  for (uint32_t k = 0; k < sound.change_count; ++k) {
    const uint32_t cycle = std::min(sound.changes[k].cycle, field_cycles);
    hold(maker, level, cycle - at);
    at = cycle;
    level = sound.changes[k].level;
  }
  hold(maker, level, field_cycles - at);
  flush(maker);
  sound.sample_units = maker.units;
  sound.sample_area = maker.area;
  sound.filter_in = maker.filter_in;
  sound.filter_out = maker.filter_out;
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
