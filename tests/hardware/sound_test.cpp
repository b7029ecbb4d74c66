// The sound module on its own: register writes through the I/O page, fields
// turned into samples, the samples taken by a sink of the test's own.
#include "hardware/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/cpu_test_fixture.h"
#include "hardware/io_page.h"
#include "platform/audio.h"

namespace {

constexpr uint32_t kField = 17800;
constexpr double kCyclesPerSecond = 894886;
constexpr int kFullDacSwing = 63 * 200;  // the PCM swing of all 63 DAC steps

std::vector<int16_t> captured;
bool open_capture() { return true; }
void play_capture(const int16_t* samples, size_t count) { captured.insert(captured.end(), samples, samples + count); }
void close_capture() {}
constexpr AudioSink kCaptureSink = {open_capture, play_capture, close_capture};

int peak(const std::vector<int16_t>& samples, size_t from = 0) {
  int largest = 0;
  for (size_t k = from; k < samples.size(); ++k) largest = std::max(largest, std::abs(int{samples[k]}));
  return largest;
}

class SoundTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    bus.architecture = Architecture::Dragon32;
    sound = SoundState{};
    unsetenv("ORVELLE_AUDIO");
    audio_start(&kCaptureSink);
    captured.clear();
  }
  void TearDown() override {
    audio_stop();
    MachineTest::TearDown();
  }

  // PIA1's DAC bits and single bit made outputs, the multiplexer and the
  // sound enable set by their control registers, everything output low; then
  // a second of silence so that the level has settled.
  void set_up_outputs(uint8_t control_0a, uint8_t control_0b, uint8_t control_1b) {
    set_registers(control_0a, control_0b, control_1b);
    run_silent_fields(50);
    captured.clear();
  }

  static void set_registers(uint8_t control_0a, uint8_t control_0b, uint8_t control_1b) {
    uint8_t* io = bus.address_space.get();
    io[0xFF28] = 0xFC;  // direction: DAC bits out, the printer strobe in
    io[0xFF2A] = 0x02;  // direction: the single bit out
    io[0xFF21] = 0x04;  // data registers selected
    io[0xFF20] = 0x00;
    io[0xFF22] = 0x00;
    io[0xFF01] = control_0a;
    io[0xFF03] = control_0b;
    io[0xFF23] = control_1b;
  }

  static void run_silent_fields(int count) {
    for (int k = 0; k < count; ++k) sound_field(kField);
  }

  // Writes the register every 100 cycles, alternating the values, for a number of fields.
  static void alternate(uint16_t addr, uint8_t low, uint8_t high, int fields) {
    bool up = true;
    for (int field = 0; field < fields; ++field) {
      for (uint32_t cycle = 0; cycle < kField; cycle += 100) {
        cycle_count = cycle;
        io_write(addr, up ? high : low);
        up = !up;
      }
      cycle_count = 0;
      sound_field(kField);
    }
  }

  // The loudest sample of a tone played on the register for ten fields.
  int tone_peak(uint16_t addr, uint8_t low, uint8_t high) {
    captured.clear();
    alternate(addr, low, high, 10);
    return peak(captured);
  }
};

TEST_F(SoundTest, TheDacIsHeardOnlyWhenSelectedAndEnabledAndTheSingleBitAlways) {
  struct Case {
    const char* name;
    uint8_t control_0a, control_0b, control_1b;
    bool dac_heard;
  } cases[] = {
      {"multiplexer on the DAC, sound enabled", 0x34, 0x34, 0x3C, true},
      {"sound disabled", 0x34, 0x34, 0x34, false},
      {"multiplexer select 1 high", 0x3C, 0x34, 0x3C, false},
      {"multiplexer select 2 high", 0x34, 0x3D, 0x3C, false},
      {"both selects high", 0x3C, 0x3C, 0x3C, false},
      // A control line that is not an output (bits 5-4 not 11) counts as low.
      {"sound enable line an input", 0x34, 0x34, 0x0C, false},
      {"sound enable line a strobe", 0x34, 0x34, 0x2C, false},
      {"select lines inputs", 0x0C, 0x1C, 0x3C, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up_outputs(c.control_0a, c.control_0b, c.control_1b);
    const int dac = tone_peak(0xFF20, 0x00, 0xFC);
    if (c.dac_heard)
      EXPECT_GT(dac, kFullDacSwing / 3);
    else
      EXPECT_EQ(dac, 0);
    EXPECT_GT(tone_peak(0xFF22, 0x00, 0x02), kFullDacSwing / 3) << "the single bit";
  }
}

// Only an output bit changes the level: input bits of a data port keep their stored value.
TEST_F(SoundTest, InputBitsOfThePortsAreNotHeard) {
  set_up_outputs(0x34, 0x34, 0x3C);
  bus.address_space[0xFF28] = 0x00;
  bus.address_space[0xFF2A] = 0x00;
  EXPECT_EQ(tone_peak(0xFF20, 0x00, 0xFC), 0);
  EXPECT_EQ(tone_peak(0xFF22, 0x00, 0x02), 0);
}

TEST_F(SoundTest, MirrorAddressesReachTheSameRegistersAsTheMachineDecodesThem) {
  struct Case {
    const char* name;
    Architecture architecture;
    uint16_t addr;
    uint8_t value;
    bool changes;
  } cases[] = {
      {"Dragon 32 $FF24: the DAC", Architecture::Dragon32, 0xFF24, 0xFC, true},
      {"CoCo $FF3C: the DAC", Architecture::TandyCoCo, 0xFF3C, 0xFC, true},
      {"Dragon 64 $FF24: plain storage", Architecture::Dragon64, 0xFF24, 0xFC, false},
      {"Dragon 64 $FF28: the DAC", Architecture::Dragon64, 0xFF28, 0xFC, true},
      {"Dragon 32 $FF26: the single bit", Architecture::Dragon32, 0xFF26, 0x02, true},
      {"Dragon 64 $FF26: plain storage", Architecture::Dragon64, 0xFF26, 0x02, false},
      {"CoCo $FF05: multiplexer select 1", Architecture::TandyCoCo, 0xFF05, 0x3C, true},
      {"Dragon 64 $FF05: plain storage", Architecture::Dragon64, 0xFF05, 0x3C, false},
      {"Dragon 32 $FF2F: sound enable", Architecture::Dragon32, 0xFF2F, 0x34, true},
      {"Dragon 64 $FF2F: plain storage", Architecture::Dragon64, 0xFF2F, 0x34, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.architecture = c.architecture;
    set_up_outputs(0x34, 0x34, 0x3C);
    bus.address_space[0xFF20] = 0x80;  // the DAC at mid level, heard
    sound_field(kField);
    io_write(c.addr, c.value);
    EXPECT_EQ(sound.change_count, c.changes ? 1u : 0u);
  }
}

TEST_F(SoundTest, WritesThatLeaveTheLevelAloneRecordNothing) {
  struct Case {
    const char* name;
    uint16_t addr;
    uint8_t value;
  } cases[] = {
      {"keyboard column strobe", 0xFF02, 0x00},
      {"PIA1 control register A", 0xFF21, 0x3C},
      {"the DAC's direction register", 0xFF20, 0x00},  // written while $FF21 selects it
      {"the DAC at its level", 0xFF20, 0x80},
      {"port B's other bits", 0xFF22, 0x70},
      {"the field interrupt enable", 0xFF03, 0x35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up_outputs(0x34, 0x34, 0x3C);
    bus.address_space[0xFF20] = 0x80;
    bus.address_space[0xFF2A] = 0xF2;
    bus.address_space[0xFF21] = c.addr == 0xFF20 && c.value == 0x00 ? 0x00 : 0x04;
    sound_field(kField);
    io_write(c.addr, c.value);
    EXPECT_EQ(sound.change_count, 0u);
  }
}

TEST_F(SoundTest, AMachineAtRestWithTheDacAtMidLevelIsQuiet) {
  set_up_outputs(0x34, 0x34, 0x3C);
  io_write(0xFF20, 0x80);
  run_silent_fields(50);
  const size_t half_a_second = kAudioSampleRate / 2;
  EXPECT_GT(peak(captured), kFullDacSwing / 3) << "the step to mid level is heard";
  EXPECT_LE(peak(captured, captured.size() - half_a_second), 1);
}

TEST_F(SoundTest, FieldsOfAnyLengthMakeTheSamplesOfTheirTime) {
  const uint32_t lengths[] = {17800, 17803, 4450, 1, 0, 20, 17812};
  uint64_t cycles = 0;
  for (int round = 0; round < 50; ++round) {
    for (uint32_t length : lengths) {
      sound_field(length);
      cycles += length;
    }
  }
  EXPECT_EQ(captured.size(), static_cast<size_t>(cycles * kAudioSampleRate / 894886));
}

// A change shows in the sample whose time it falls in, in proportion to the
// part of that sample after it, and fully in the next.
TEST_F(SoundTest, ALevelChangeLandsAtItsCycle) {
  const uint32_t cycles[] = {0, 8948, 8928, 17799};
  for (uint32_t cycle : cycles) {
    SCOPED_TRACE(cycle);
    TearDown();
    SetUp();  // the first sample starts with the first field
    set_registers(0x34, 0x34, 0x3C);
    cycle_count = cycle;
    io_write(0xFF22, 0x02);
    cycle_count = 0;
    sound_field(kField);
    sound_field(kField);
    const double time = cycle * kAudioSampleRate / kCyclesPerSecond;  // in samples
    const auto first = static_cast<size_t>(time);
    const double part_after = 1.0 - (time - first);
    for (size_t k = 0; k < first; ++k) ASSERT_EQ(captured[k], 0) << "sample " << k;
    EXPECT_NEAR(captured[first], part_after * kFullDacSwing, 20);
    EXPECT_NEAR(captured[first + 1], kFullDacSwing, 20);
  }
}

// The main loop's reset clears the PIAs and starts the field's cycle count again.
TEST_F(SoundTest, AResetWithinTheFieldKeepsTheFieldWhole) {
  set_up_outputs(0x34, 0x34, 0x3C);
  cycle_count = 9000;
  io_write(0xFF22, 0x02);
  cycle_count = 0;
  for (uint16_t addr = 0xFF00; addr < 0xFF40; ++addr) bus.address_space[addr] = 0;
  cycle_count = 100;
  io_write(0xFF01, 0x34);  // the level the registers now give is recorded, not before the earlier change
  cycle_count = 0;
  sound_field(kField);
  EXPECT_EQ(captured.size(), static_cast<size_t>(kField * kAudioSampleRate / 894886));
  EXPECT_EQ(sound.level, 0);
}

TEST_F(SoundTest, MoreChangesThanTheRecordHoldsEndAtTheLastLevel) {
  set_up_outputs(0x34, 0x34, 0x3C);
  for (uint32_t cycle = 0; cycle <= kMaxLevelChanges + 100; ++cycle) {
    cycle_count = cycle;
    io_write(0xFF22, (cycle & 1) ? 0x02 : 0x00);
  }
  cycle_count = 0;
  EXPECT_EQ(sound.change_count, kMaxLevelChanges);
  EXPECT_EQ(sound.changes[kMaxLevelChanges - 1].level, sound.level);
  sound_field(kField);
  EXPECT_EQ(captured.size(), static_cast<size_t>(kField * kAudioSampleRate / 894886));
}

TEST_F(SoundTest, NoSamplesAreMadeWhenNothingTakesThem) {
  audio_stop();
  set_up_outputs(0x34, 0x34, 0x3C);
  io_write(0xFF22, 0x02);
  sound_field(kField);
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(sound.change_count, 0u) << "the field's changes are still done with";
  EXPECT_EQ(sound.field_start_level, kSingleBitSteps);
}

}  // namespace
