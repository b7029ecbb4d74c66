// The demo ROM's routines at the intercepted entry points, run where nothing
// intercepts them: their bodies are called directly, on the emulated
// hardware, and must do the same work the emulator does for the entries.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/cpu_decode.h"
#include "core/machine.h"
#include "support/fresh_machine.h"
#include "tools/asm6809/asm6809.h"

namespace {

constexpr uint16_t kReturnAddress = 0x7000;  // where the called routine returns to
constexpr uint32_t kHalfLong = 371, kHalfShort = 185;  // cycles: half of a 1200 Hz and a 2400 Hz cycle

class DemoRomRoutines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rom = new AssemblyResult(assemble_file(DEMO_ROM_SOURCE)); }
  static void TearDownTestSuite() { delete rom; }

  void SetUp() override {
    ASSERT_TRUE(rom->ok()) << rom->errors[0];
    fresh_machine();
    for (const auto& [address, byte] : rom->memory) bus.address_space[address] = byte;
    bus.address_space[0xFF1F] = 0xFF;  // no fire button pressed
    cpu.s = 0x7F00;
    call("PIAINIT");
  }

  // Runs the routine until it returns; each_step runs before every
  // instruction with the cycles counted so far. Returns the cycles it took.
  uint32_t call(const char* routine, const std::function<void(uint32_t)>& each_step = nullptr) {
    cpu.s = static_cast<uint16_t>(cpu.s - 2);
    bus.address_space[cpu.s] = kReturnAddress >> 8;
    bus.address_space[cpu.s + 1] = kReturnAddress & 0xFF;
    cpu.pc = rom->symbols.at(routine);
    uint32_t cycles = 0;
    for (int steps = 0; cpu.pc != kReturnAddress; ++steps) {
      if (steps > 200000) {
        ADD_FAILURE() << routine << " does not return";
        break;
      }
      if (each_step) each_step(cycles);
      cpu_fetch_opcode();
      cpu_execute();
      cycles += decode_state.cycles;
    }
    return cycles;
  }

  static AssemblyResult* rom;
};
AssemblyResult* DemoRomRoutines::rom = nullptr;

TEST_F(DemoRomRoutines, ByteWriterSendsOneCyclePerBitLongForZeroShortForOne) {
  // The DAC's level after each instruction, with the time it was reached.
  std::vector<std::pair<uint32_t, bool>> levels;
  cpu.a = 0xA5;
  uint32_t total = call("WRBYTEB", [&](uint32_t cycles) { levels.push_back({cycles, bus.address_space[0xFF20] >= 0x80}); });
  levels.push_back({total, bus.address_space[0xFF20] >= 0x80});
  EXPECT_EQ(cpu.a, 0xA5);

  std::vector<uint32_t> rises;
  for (size_t i = 1; i < levels.size(); ++i)
    if (levels[i].second && !levels[i - 1].second) rises.push_back(levels[i].first);
  rises.push_back(total);  // the last cycle ends with the routine
  ASSERT_EQ(rises.size(), 9u);
  std::vector<int> bits;
  for (size_t i = 0; i + 1 < rises.size(); ++i) bits.push_back(rises[i + 1] - rises[i] < (2 * (kHalfLong + kHalfShort)) / 2);
  EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1}));  // $A5, least significant bit first
}

// The cassette input (bit 0 of PIA1 A) follows a square wave of the bits,
// least significant bit first: a long cycle for a 0, a short one for a 1.
struct TapeSignal {
  std::vector<std::pair<uint32_t, uint32_t>> halves;  // (start cycle, level) of each half cycle
  void add_byte(uint8_t byte, uint32_t& time) {
    for (int bit = 0; bit < 8; ++bit) {
      uint32_t half = (byte >> bit) & 1 ? kHalfShort : kHalfLong;
      halves.push_back({time, 1});
      halves.push_back({time + half, 0});
      time += 2 * half;
    }
  }
  uint32_t level_at(uint32_t time) const {
    uint32_t level = 1;
    for (const auto& [start, value] : halves)
      if (start <= time) level = value;
    return level;
  }
};

TEST_F(DemoRomRoutines, ByteReaderDecodesTheSignal) {
  bus.address_space[0x0092] = 18;  // the threshold the ROM sets at reset
  for (uint8_t byte : {0x3C, 0x00, 0xFF, 0x5A}) {
    SCOPED_TRACE(byte);
    TapeSignal signal;
    uint32_t time = 40;  // a little idle high level first
    signal.add_byte(byte, time);
    signal.halves.push_back({time, 1});
    call("RDBYTEB", [&](uint32_t cycles) {
      bus.address_space[0xFF20] = static_cast<uint8_t>((bus.address_space[0xFF20] & 0xFE) | signal.level_at(cycles));
    });
    EXPECT_EQ(cpu.a, byte);
  }
}

// Scan codes of the PC keys the test holds (hardware-mapped keyboard).
constexpr uint8_t kScanA = 0x1E, kScanLeftShift = 0x2A, kScanEnter = 0x1C;

TEST_F(DemoRomRoutines, KeyboardPollReturnsEachNewKeyOnce) {
  key_hook_active = true;  // the matrix follows the key table
  struct Case {
    std::vector<uint8_t> held;
    uint8_t first, second;  // the first poll's key, then the next one's with the keys still held
  };
  const Case cases[] = {
      {{kScanA}, 'A', 0},
      {{kScanA, kScanLeftShift}, 'a', 0},
      {{kScanEnter}, 0x0D, 0},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    for (uint8_t& state : keyboard.key_state) state = 0;
    call("POLLB");  // nothing held: the rollover table is clear
    for (uint8_t scan : c.held) keyboard.key_state[scan] = 1;
    call("POLLB");
    EXPECT_EQ(cpu.a, c.first);
    EXPECT_EQ(cpu.z != 0, c.first == 0);
    call("POLLB");
    EXPECT_EQ(cpu.a, c.second);
  }
}

TEST_F(DemoRomRoutines, JoystickReadsThePositionThroughTheComparator) {
  for (auto [x, y] : {std::pair{0u, 63u}, std::pair{10u, 50u}, std::pair{63u, 31u}}) {
    SCOPED_TRACE(x);
    joystick.joy_x = x;
    joystick.joy_y = y;
    call("JOYINB");
    EXPECT_EQ(bus.address_space[0x015A], x);
    EXPECT_EQ(bus.address_space[0x015B], y);
    EXPECT_EQ(bus.address_space[0x015C], x);
    EXPECT_EQ(bus.address_space[0x015D], y);
  }
}

}  // namespace
