#include <gtest/gtest.h>

#include <initializer_list>

#include "hardware/keyboard_fixture.h"
#include "core/machine.h"

namespace {

constexpr int kGrey = 128;
constexpr uint16_t kRomJoystickBytes = 0x015A;

class Joystick : public KeyboardFixture {
 protected:
  static void game_port(uint16_t x, uint16_t y, uint8_t pressed = 0) {
    JoystickReading reading;
    reading.axes[0] = x;
    reading.axes[1] = y;
    reading.pressed = pressed;
    bios_set_joystick(reading);
  }
  static void sample() { joystick_update(kRomJoystickBytes); }
  static uint8_t buttons() {
    buttons_update();
    return bus.address_space[kButtonByte];
  }
};

struct SteeringCase {
  const char* what;
  std::initializer_list<int> keys;
  uint32_t x, y;
};

TEST_F(Joystick, CursorKeysSteerInHardwareMode) {
  const SteeringCase cases[] = {
      {"grey Right", {kGrey + 0x4D}, 63, 32},
      {"keypad 4", {0x4B}, 0, 32},
      {"grey Up", {kGrey + 0x48}, 32, 0},
      {"keypad 2", {0x50}, 32, 63},
      {"grey Right and grey Left: right wins", {kGrey + 0x4D, kGrey + 0x4B}, 63, 32},
      {"keypad 8 and keypad 2: down wins", {0x48, 0x50}, 32, 63},
      {"grey Left and keypad 8", {kGrey + 0x4B, 0x48}, 0, 0},
  };
  for (const SteeringCase& c : cases) {
    renew();
    enter_hardware_mode();
    for (int key : c.keys) keyboard.key_state[key] = 1;
    sample();
    EXPECT_EQ(joystick.joy_x, c.x) << c.what;
    EXPECT_EQ(joystick.joy_y, c.y) << c.what;
    EXPECT_EQ(ram(kRomJoystickBytes), c.x) << c.what;
    EXPECT_EQ(ram(kRomJoystickBytes + 1), c.y) << c.what;
    EXPECT_EQ(ram(kRomJoystickBytes + 2), c.x) << c.what;
    EXPECT_EQ(ram(kRomJoystickBytes + 3), c.y) << c.what;
  }
}

TEST_F(Joystick, CursorKeysDoNotSteerInBiosMode) {
  options.use_pc_joystick = true;
  game_port(300, 300);
  keyboard.key_state[kGrey + 0x4D] = 1;
  sample();
  EXPECT_EQ(joystick.joy_x, 0u) << "the game port, not the key";
}

TEST_F(Joystick, MouseSuppliesThePositionWhenNoCursorKeyIsHeld) {
  enter_hardware_mode();
  mouse_install(true);
  mouse_move_to(639, 100);
  sample();
  EXPECT_EQ(joystick.joy_x, 63u);
  EXPECT_EQ(joystick.joy_y, 33u);
  EXPECT_TRUE(joystick.mouse_ready);
}

struct ReadingCase {
  uint16_t raw;
  uint32_t value;
};

// The first reading is the smallest and largest seen; later ones scale
// against the largest.
TEST_F(Joystick, GamePortScalesAgainstTheReadingsSeen) {
  options.use_pc_joystick = true;
  const ReadingCase x_readings[] = {{300, 0}, {600, 32}, {450, 16}, {150, 0}, {600, 48}};
  for (const ReadingCase& reading : x_readings) {
    game_port(reading.raw, 0);
    sample();
    EXPECT_EQ(joystick.joy_x, reading.value) << reading.raw;
  }
  EXPECT_EQ(joystick.joy_min_x, 150);
  EXPECT_EQ(joystick.joy_max_x, 600);
  EXPECT_EQ(joystick.joy_y, 32u) << "an axis that never left 0 reads the centre";
}

TEST_F(Joystick, GamePortReadingsAbove1023DoNotWrapRound) {
  options.use_pc_joystick = true;
  game_port(0, 0);
  sample();
  game_port(2000, 0);
  sample();
  EXPECT_EQ(joystick.joy_x, 64u);
  game_port(1500, 0);
  sample();
  EXPECT_EQ(joystick.joy_x, 48u);
}

TEST_F(Joystick, DigitalGamePortHasThreePositions) {
  options.use_pc_joystick = true;
  game_port(0, 0);
  sample();
  game_port(64, 64);  // from here on the reading is the scaled value
  sample();
  joystick.joy_digital = true;
  const ReadingCase readings[] = {{49, 32}, {50, 63}, {64, 63}, {12, 0}, {13, 32}, {0, 0}};
  for (const ReadingCase& reading : readings) {
    game_port(reading.raw, reading.raw);
    sample();
    EXPECT_EQ(joystick.joy_x, reading.value) << reading.raw;
    EXPECT_EQ(joystick.joy_y, reading.value) << reading.raw;
  }
}

struct PointerCase {
  int x, y;
  uint32_t joy_x, joy_y;
};

TEST_F(Joystick, AnalogueMouseFollowsThePointer) {
  mouse_install(true);
  const PointerCase cases[] = {{639, 100, 63, 33}, {0, 0, 0, 0}, {567, 199, 63, 63}, {566, 188, 62, 62}, {9, 3, 1, 1}};
  for (const PointerCase& c : cases) {
    mouse_move_to(c.x, c.y);
    sample();
    EXPECT_EQ(joystick.joy_x, c.joy_x) << c.x;
    EXPECT_EQ(joystick.joy_y, c.joy_y) << c.y;
  }
}

struct MotionCase {
  int dx, dy;  // pixels moved since the last sample
  uint32_t joy_x, joy_y;
};

TEST_F(Joystick, DigitalMouseFollowsTheMovement) {
  mouse_install(true);
  joystick.joy_digital = true;
  sample();  // detection resets the driver and its motion counters
  const MotionCase cases[] = {
      {16, 0, 32, 32},   // exactly 16 mickeys across
      {17, 0, 63, 32},
      {-17, 0, 0, 32},
      {0, 2, 32, 32},    // 4 mickeys down
      {0, 3, 32, 63},    // 6 mickeys down
      {0, -3, 32, 0},
      {0, 0, 32, 32},
  };
  for (const MotionCase& c : cases) {
    mouse_move_to(mouse.device_x + c.dx, mouse.device_y + c.dy);
    sample();
    EXPECT_EQ(joystick.joy_x, c.joy_x) << c.dx << "," << c.dy;
    EXPECT_EQ(joystick.joy_y, c.joy_y) << c.dx << "," << c.dy;
  }
}

TEST_F(Joystick, WithoutAMouseThePositionStaysAndDetectionIsNotRetried) {
  joystick.joy_x = 12;
  joystick.joy_y = 34;
  sample();
  EXPECT_EQ(joystick.joy_x, 12u);
  EXPECT_EQ(joystick.joy_y, 34u);
  EXPECT_TRUE(joystick.mouse_absent);
  mouse_install(true);
  EXPECT_FALSE(mouse_detect());
}

TEST_F(Joystick, DetectionSetsTheDriversRanges) {
  mouse_install(true);
  mouse_set_horizontal_range(100, 200);
  EXPECT_TRUE(mouse_detect());
  EXPECT_EQ(mouse.min_x, 0);
  EXPECT_EQ(mouse.max_x, 639);
  EXPECT_EQ(mouse.max_y, 199);
}

struct ButtonCase {
  const char* what;
  bool hardware_mode;
  bool keypad_5;
  bool pc_joystick;
  uint8_t joystick_pressed;
  bool mouse_present;
  uint8_t mouse_buttons;
  uint8_t byte;
};

TEST_F(Joystick, FireButtonsComeFromKeypad5TheGamePortOrTheMouse) {
  const ButtonCase cases[] = {
      {"keypad 5 in hardware mode", true, true, false, 0, false, 0, 0xFC},
      {"keypad 5 in BIOS mode does nothing", false, true, false, 0, true, 0, 0xFF},
      {"game port button 1", false, false, true, 0x01, false, 0, 0xFE},
      {"game port button 2", false, false, true, 0x02, false, 0, 0xFD},
      {"joystick B's buttons are not ours", false, false, true, 0x0C, false, 0, 0xFF},
      {"mouse left", false, false, false, 0, true, kMouseLeft, 0xFE},
      {"mouse right", true, false, false, 0, true, kMouseRight, 0xFD},
      {"mouse middle alone", false, false, false, 0, true, kMouseMiddle, 0xFF},
      {"no mouse and no joystick: not pressed", false, false, false, 0x03, false, 0, 0xFF},
  };
  for (const ButtonCase& c : cases) {
    renew();
    if (c.hardware_mode) enter_hardware_mode();
    keyboard.key_state[0x4C] = c.keypad_5;
    options.use_pc_joystick = c.pc_joystick;
    game_port(0, 0, c.joystick_pressed);
    mouse_install(c.mouse_present);
    mouse_set_buttons(c.mouse_buttons);
    EXPECT_EQ(buttons(), c.byte) << c.what;
  }
}

}  // namespace
