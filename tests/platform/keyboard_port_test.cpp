#include "platform/keyboard_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/frontend.h"

namespace {

// What an installed keyboard handler saw, and the handler it saved.
struct HandlerLog {
  std::vector<uint8_t> bytes;
  KeyHandler saved = nullptr;
};
HandlerLog handler_log;

void recording_handler() { handler_log.bytes.push_back(keyboard_read_port()); }

void chaining_handler() {
  recording_handler();
  handler_log.saved();
}

class KeyboardPort : public ::testing::Test {
 protected:
  void SetUp() override {
    frontend_stop();
    keyboard_port_reset();
    bios_reset();
    handler_log = HandlerLog{};
  }
  void TearDown() override {
    keyboard_port_reset();
    bios_reset();
  }
  static void install(KeyHandler handler) {
    handler_log.saved = keyboard_get_vector();
    keyboard_set_vector(handler);
  }
  static void ticks(int count) {
    for (int tick = 0; tick < count; ++tick) keyboard_tick();
  }
};

const std::vector<uint8_t> kTypedA = {0x2A, 0xE0, 0x48, 0x1E, 0x9E, 0xE0, 0xC8, 0xAA};

TEST_F(KeyboardPort, PowersUpWithTheBiosHandlerInTheVector) {
  EXPECT_EQ(keyboard_get_vector(), &bios_keyboard_interrupt);
}

TEST_F(KeyboardPort, InstalledHandlerReceivesEveryByteAndTheBiosNothing) {
  install(recording_handler);
  for (uint8_t byte : kTypedA) keyboard_port_send(byte);
  EXPECT_EQ(handler_log.bytes, kTypedA);
  keyboard_port_send(0x2A);
  EXPECT_EQ(bios_shift_state(), 0);
  EXPECT_FALSE(bios_key_waiting());

  keyboard_set_vector(handler_log.saved);
  keyboard_port_send(0xAA);
  keyboard_port_send(0x1E);
  EXPECT_EQ(bios_read_key(), 0x1E61);
}

TEST_F(KeyboardPort, HandlerThatChainsLetsTheBiosSeeTheKeysToo) {
  install(chaining_handler);
  for (uint8_t byte : kTypedA) keyboard_port_send(byte);
  EXPECT_EQ(handler_log.bytes, kTypedA);
  EXPECT_EQ(bios_read_key(), 0x4800);
  EXPECT_EQ(bios_read_key(), 0x1E41);
}

TEST_F(KeyboardPort, HeldKeyRepeatsItsMakeCodeAfterTheDelay) {
  install(recording_handler);
  keyboard_press({0x48, true});
  EXPECT_EQ(handler_log.bytes, (std::vector<uint8_t>{0xE0, 0x48}));
  ticks(kRepeatDelayPolls - 1);
  EXPECT_EQ(handler_log.bytes.size(), 2u);
  ticks(1);
  EXPECT_EQ(handler_log.bytes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0x48}));
  ticks(kRepeatIntervalPolls * 3);
  EXPECT_EQ(handler_log.bytes.size(), 10u);
  keyboard_release({0x48, true});
  ticks(kRepeatDelayPolls * 2);
  EXPECT_EQ(handler_log.bytes.size(), 12u);
  EXPECT_EQ(handler_log.bytes.back(), 0xC8);
}

// A window's clock counts real milliseconds, however many fields pass.
TEST_F(KeyboardPort, RepeatFollowsTheClockInMillisecondsAndNeverBursts) {
  install(recording_handler);
  keyboard_press({0x1E, false});
  for (int ms = 0; ms < kRepeatDelayMs - 1; ++ms) keyboard_advance_clock(1);
  EXPECT_EQ(handler_log.bytes, (std::vector<uint8_t>{0x1E}));
  keyboard_advance_clock(1);
  EXPECT_EQ(handler_log.bytes, (std::vector<uint8_t>{0x1E, 0x1E}));
  keyboard_advance_clock(10 * kRepeatIntervalMs);  // a stall: one repeat, not ten
  EXPECT_EQ(handler_log.bytes.size(), 3u);
  keyboard_advance_clock(kRepeatIntervalMs - 1);
  EXPECT_EQ(handler_log.bytes.size(), 3u);
  keyboard_advance_clock(1);
  EXPECT_EQ(handler_log.bytes.size(), 4u);
}

TEST_F(KeyboardPort, OnlyTheLastKeyPressedRepeats) {
  install(recording_handler);
  keyboard_press({0x1E, false});
  ticks(10);
  keyboard_press({0x30, false});
  keyboard_release({0x1E, false});  // the B key goes on repeating
  handler_log.bytes.clear();
  ticks(kRepeatDelayPolls);
  EXPECT_EQ(handler_log.bytes, std::vector<uint8_t>{0x30});
  keyboard_release({0x30, false});
  handler_log.bytes.clear();
  ticks(kRepeatDelayPolls);
  EXPECT_TRUE(handler_log.bytes.empty());
}

TEST_F(KeyboardPort, RepeatedShiftKeysReachTheBiosHarmlessly) {
  keyboard_press({0x2A, false});
  ticks(kRepeatDelayPolls + 4);
  EXPECT_EQ(bios_shift_state(), kShiftLeft);
  keyboard_press({0x1E, false});
  keyboard_release({0x1E, false});
  keyboard_release({0x2A, false});
  EXPECT_EQ(bios_shift_state(), 0);
  EXPECT_EQ(bios_read_key(), 0x1E41);
  EXPECT_FALSE(bios_key_waiting());
}

}  // namespace
