#include "hardware/io_page.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/cpu_test_fixture.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "core/machine.h"

namespace {

using Pokes = std::vector<std::pair<uint16_t, uint8_t>>;

class IoPageTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The position and buttons stay as the test sets them.
    options.joy_rate = 255;
    joystick.joy_read_count = 0;
  }
  void poke(const Pokes& pokes) {
    for (const auto& [addr, value] : pokes) bus.address_space[addr] = value;
  }
};

TEST_F(IoPageTest, Reads) {
  const Pokes pc_signature = {{0xFFEE, 0x50}, {0xFFEF, 0x43}};
  struct Case {
    const char* name;
    Architecture architecture;
    Pokes pokes;
    uint16_t addr;
    uint8_t expected;
  } cases[] = {
      {"unmapped PIA area", Architecture::Dragon32, {{0xFF40, 0x12}}, 0xFF40, 0x7E},
      {"SAM address", Architecture::Dragon32, {{0xFFC0, 0x12}}, 0xFFC0, 0x7E},
      {"vector from the ROM", Architecture::Dragon32, {{0xBFFE, 0xAB}}, 0xFFFE, 0xAB},
      {"service area without the signature", Architecture::Dragon32, {{0xBFE0, 0x11}, {0xFFE0, 0x22}}, 0xFFE0, 0x11},
      {"direction register of port A", Architecture::TandyCoCo, {{0xFF01, 0x00}, {0xFF08, 0x5A}}, 0xFF00, 0x5A},
      {"Dragon 64 keeps $FF04 apart", Architecture::Dragon64, {{0xFF04, 0x33}}, 0xFF04, 0x33},
      {"Dragon 32 folds $FF04 onto port A",
       Architecture::Dragon32,
       {{0xFF04, 0x33}, {0xFF01, 0x00}, {0xFF08, 0x5A}},
       0xFF04,
       0x5A},
      {"printer ready", Architecture::Dragon32, {{0xFF23, 0x04}, {0xFF22, 0xF1}}, 0xFF22, 0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.architecture = c.architecture;
    poke(c.pokes);
    EXPECT_EQ(io_read(c.addr), c.expected);
  }

  poke({{0xBFE0, 0x11}, {0xFFE0, 0x22}, {0xBFFE, 0xAB}});
  poke(pc_signature);
  EXPECT_EQ(io_read(0xFFE0), 0x22) << "the service area reads its own bytes once signed";
  EXPECT_EQ(io_read(0xFFFE), 0xAB) << "the vectors stay the ROM's";
}

TEST_F(IoPageTest, ComparatorAgainstTheJoystickPosition) {
  struct Case {
    uint8_t dac_byte;
    uint32_t position;
    uint8_t bit7;
  } cases[] = {{0xFC, 63, 0x80}, {0xFC, 62, 0x00}, {0x00, 0, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    poke({{0xFF01, 0x04}, {0xFF03, 0x04}, {0xFF02, 0xFF}, {0xFF20, c.dac_byte}, {kButtonByte, 0xFF}});
    joystick.joy_x = c.position;
    EXPECT_EQ(io_read(0xFF00) & 0x80, c.bit7);
  }
}

// With no column strobed the read still applies the buttons and the comparator.
TEST_F(IoPageTest, AnUnstrobedPortAReadStillShowsButtonsAndComparator) {
  joystick.joy_x = 63;
  poke({{0xFF01, 0x04}, {0xFF02, 0xFF}, {0xFF20, 0x00}, {kButtonByte, 0xFF}});
  EXPECT_EQ(io_read(0xFF00), 0xFF) << "no button, D <= J";
  poke({{kButtonByte, 0xFE}});
  EXPECT_EQ(io_read(0xFF00), 0xFE) << "a fire button held";
}

TEST_F(IoPageTest, JoystickIsSampledEveryReadWithRateZero) {
  options.joy_rate = 0;
  poke({{0xFF01, 0x04}, {0xFF02, 0xFF}, {kJoystickCopy, 0x99}});
  io_read(0xFF00);
  EXPECT_NE(bus.address_space[kJoystickCopy], 0x99);
}

TEST_F(IoPageTest, DataWritesKeepTheInputBits) {
  poke({{0xFF01, 0x00}});
  io_write(0xFF00, 0x3C);
  EXPECT_EQ(bus.address_space[0xFF08], 0x3C) << "direction register selected";

  poke({{0xFF01, 0x04}, {0xFF08, 0x00}, {0xFF00, 0x81}});
  io_write(0xFF00, 0x7E);
  EXPECT_EQ(bus.address_space[0xFF00], 0x81) << "all bits inputs";

  poke({{0xFF23, 0x04}, {0xFF2A, 0xF8}, {0xFF22, 0x00}});
  io_write(0xFF22, 0xFF);
  EXPECT_EQ(bus.address_space[0xFF22], 0xF8);
  EXPECT_EQ(display.wanted_css, 1) << "the VDG sees the whole byte";
}

TEST_F(IoPageTest, EachSamAddressChangesOneBit) {
  struct Step {
    uint16_t addr;
    uint16_t display_base;
    uint8_t video_mode;
  } steps[] = {
      {0xFFC9, 0x0400, 0}, {0xFFC6, 0x0400, 0}, {0xFFC7, 0x0600, 0},
      {0xFFC5, 0x0600, 4}, {0xFFD3, 0x8600, 4}, {0xFFC8, 0x8200, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.addr);
    display.fields_since_sam_write = 5;
    io_write(step.addr, 0);
    EXPECT_EQ(sam.display_base, step.display_base);
    EXPECT_EQ(sam.sam_video_mode, step.video_mode);
    EXPECT_EQ(display.fields_since_sam_write, 0u);
  }
}

TEST_F(IoPageTest, MapTypeFollowsTheMachine) {
  struct Case {
    Architecture architecture;
    uint8_t map_after_ffdf;
  } cases[] = {{Architecture::Dragon32, 0}, {Architecture::Dragon64, 1}, {Architecture::TandyCoCo, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.architecture));
    bus.architecture = c.architecture;
    bus.map_type = 0;
    io_write(0xFFDF, 0x5A);
    EXPECT_EQ(bus.map_type, c.map_after_ffdf);
    EXPECT_EQ(bus.address_space[0xFFDF], 0x5A);
    io_write(0xFFDE, 0);
    EXPECT_EQ(bus.map_type, 0);
  }
}

TEST_F(IoPageTest, WritesThatLandElsewhereOrNowhere) {
  poke({{0xBFFE, 0xAB}});
  io_write(0xFFFE, 0x00);
  EXPECT_EQ(io_read(0xFFFE), 0xAB) << "vector writes are discarded";

  io_write(0xFF40, 0x12);
  EXPECT_EQ(bus.address_space[0xFF40], 0x12);
  EXPECT_EQ(io_read(0xFF40), 0x7E);

  struct Case {
    Architecture architecture;
    uint16_t stored_at;
  } cases[] = {{Architecture::Dragon32, 0xFF20}, {Architecture::TandyCoCo, 0xFF20}, {Architecture::Dragon64, 0xFF24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.architecture));
    bus.architecture = c.architecture;
    poke({{0xFF20, 0}, {0xFF24, 0}, {0xFF21, 0x04}, {0xFF28, 0xFC}});
    io_write(0xFF24, 0xA4);
    EXPECT_EQ(bus.address_space[c.stored_at], 0xA4);
  }
}

// The cartridge's CART line on CB1: the flag is set whatever the enable bit,
// the FIRQ asked for only when enabled, and a data read of $FF22 clears it
// (a read of its direction register does not).
TEST_F(IoPageTest, CartridgeLineSetsTheCb1FlagThatReadingFF22Clears) {
  for (const Architecture machine : {Architecture::Dragon32, Architecture::Dragon64}) {
    SCOPED_TRACE(static_cast<int>(machine));
    bus.architecture = machine;
    poke({{0xFF23, 0x34}});
    EXPECT_FALSE(io_cartridge_line());
    EXPECT_EQ(io_read(0xFF23), 0xB4);
    poke({{0xFF23, 0x35}});
    EXPECT_TRUE(io_cartridge_line());
    poke({{0xFF23, 0xB1}});
    io_read(0xFF22);
    EXPECT_EQ(io_read(0xFF23), 0xB1) << "the direction register was read";
    poke({{0xFF23, 0xB5}});
    io_read(0xFF22);
    EXPECT_EQ(io_read(0xFF23), 0x35);
  }
}

}  // namespace
