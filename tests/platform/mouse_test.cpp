#include "platform/mouse.h"

#include <gtest/gtest.h>

namespace {

class MouseDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { mouse_install(true); }
  void TearDown() override { mouse_install(false); }
};

TEST_F(MouseDriverTest, WithoutAMouseTheDriverAnswersNothing) {
  mouse_install(false);
  mouse_move_to(100, 50);
  mouse_set_buttons(kMouseLeft);
  EXPECT_EQ(mouse_reset(), 0);
  const MouseStatus status = mouse_status();
  EXPECT_EQ(status.buttons, 0);
  EXPECT_EQ(status.x, 0);
  EXPECT_EQ(status.y, 0);
  mouse_show_pointer();
  EXPECT_FALSE(mouse_pointer_visible());
}

TEST_F(MouseDriverTest, ResetKeepsTheDeviceWhereItIsAndClearsTheRest) {
  mouse_move_to(100, 50);
  mouse_set_buttons(kMouseRight);
  mouse_set_horizontal_range(0, 10);
  mouse_show_pointer();
  EXPECT_EQ(mouse_reset(), kMouseInstalled);
  const MouseStatus status = mouse_status();
  EXPECT_EQ(status.x, 100);
  EXPECT_EQ(status.y, 50);
  EXPECT_EQ(status.buttons, kMouseRight);
  EXPECT_FALSE(mouse_pointer_visible());
  const MouseMotion motion = mouse_motion_counters();
  EXPECT_EQ(motion.horizontal, 0);
  EXPECT_EQ(motion.vertical, 0);
}

TEST_F(MouseDriverTest, PointerShowsAfterAsManyShowsAsHides) {
  mouse_reset();
  EXPECT_FALSE(mouse_pointer_visible());
  mouse_show_pointer();
  EXPECT_TRUE(mouse_pointer_visible());
  mouse_show_pointer();  // no credit is kept for a later hide
  mouse_hide_pointer();
  EXPECT_FALSE(mouse_pointer_visible());
  mouse_hide_pointer();
  mouse_show_pointer();
  EXPECT_FALSE(mouse_pointer_visible());
  mouse_show_pointer();
  EXPECT_TRUE(mouse_pointer_visible());
}

TEST_F(MouseDriverTest, RangesHoldThePointerWhateverOrderTheirEndsCome) {
  mouse_move_to(50, 190);
  mouse_set_horizontal_range(200, 100);
  mouse_set_vertical_range(20, 10);
  EXPECT_EQ(mouse_status().x, 100);
  EXPECT_EQ(mouse_status().y, 20);
  mouse_move_to(639, 0);
  EXPECT_EQ(mouse_status().x, 200);
  EXPECT_EQ(mouse_status().y, 10);
}

TEST_F(MouseDriverTest, MotionCountersCountMickeysUntilRead) {
  mouse_move_to(0, 0);
  mouse_motion_counters();
  mouse_move_to(8, 4);
  mouse_move_to(16, 2);
  MouseMotion motion = mouse_motion_counters();
  EXPECT_EQ(motion.horizontal, 16);  // one mickey per pixel across
  EXPECT_EQ(motion.vertical, 4);     // two per pixel down
  motion = mouse_motion_counters();
  EXPECT_EQ(motion.horizontal, 0);
  EXPECT_EQ(motion.vertical, 0);
  mouse_move_to(-50, 500);  // the device stays on the screen
  motion = mouse_motion_counters();
  EXPECT_EQ(motion.horizontal, -16);
  EXPECT_EQ(motion.vertical, 2 * 197);
}

}  // namespace
