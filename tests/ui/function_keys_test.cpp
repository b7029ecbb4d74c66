/*
 * Tests the function-key commands in three layers: the pure tables that rewrite the VDG control
 * byte, run_command acting on single key codes, and poll_function_keys reading held keys from a
 * script in the hardware-mapped keyboard mode. Each looped case first calls renew(), then sets the
 * SAM mode, the display base and the byte at $FF22, runs one command and checks what changed. The
 * poll cases also check that the key hook stays in and that the function keys end up released.
 */
#include "ui/function_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "hardware/keyboard_fixture.h"
#include "platform/pc_screen.h"
#include "core/machine.h"

namespace {

class FunctionKeys : public KeyboardFixture {
 protected:
  // A reference into emulated RAM, so a test can both set the VDG control byte and read back what
  // a command left there.
  static uint8_t& vdg() { return ram(0xFF22); }
};

// One starting VDG byte with the bytes that F6 (colour count) and F7 (pixel width) should turn it
// into.
struct ModeCase {
  uint8_t before;
  uint8_t after_f6;
  uint8_t after_f7;
};

// By the top four bits of the VDG byte; the low four bits stay.
TEST_F(FunctionKeys, ColourCountAndPixelWidthTables) {
  // Only the top nibble is looked up. For example, 0x8A has top nibble 8, which F6 maps to D; the
  // low A is kept, giving 0xDA. Bytes with the top bit clear, such as 0x00 and 0x78, come back
  // unchanged.
  const ModeCase cases[] = {
      {0x8A, 0xDA, 0xEA},  // CG1
      {0x95, 0x85, 0xF5},  // RG1
      {0xB0, 0x80, 0xF0},  // RG2
      {0xD8, 0x88, 0xF8},  // RG3
      {0xA1, 0xF1, 0x81},  // CG2
      {0xC0, 0xF0, 0x80},  // CG3
      {0xE8, 0xF8, 0x88},  // CG6
      {0xF8, 0xE8, 0xD8},  // RG6
      {0x00, 0x00, 0x00},  // text modes keep their byte
      {0x78, 0x78, 0x78},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(toggled_colour_count(c.before), c.after_f6) << std::hex << int{c.before};
    EXPECT_EQ(toggled_pixel_width(c.before), c.after_f7) << std::hex << int{c.before};
  }
}

TEST_F(FunctionKeys, DisplayKeysChangeTheVdgByteAndTellTheDisplay) {
  struct VdgCase {
    uint8_t code;
    uint8_t before, after;
  };
  // F5 flips bit 3 (0x00 to 0x08, 0xF8 to 0xF0). F6 on the text-mode byte 0x08 changes no bits,
  // yet it still has to reach display_set_vdg.
  const VdgCase cases[] = {
      {0x3F, 0x00, 0x08}, {0x3F, 0xF8, 0xF0},  // F5: colour set
      {0x40, 0xF0, 0xE0}, {0x40, 0x08, 0x08},  // F6, also in a text mode
      {0x41, 0xF0, 0xD0},                      // F7
  };
  for (const VdgCase& c : cases) {
    renew();
    sam.display_base = 0x0400;
    vdg() = c.before;
    display.wanted_mode = -2;  // a value display_set_vdg never leaves
    EXPECT_TRUE(run_command(c.code));
    EXPECT_EQ(vdg(), c.after) << std::hex << int{c.code} << " " << int{c.before};
    EXPECT_NE(display.wanted_mode, -2) << "display_set_vdg was called";
  }
}

struct SamCase {
  const char* what;
  uint8_t code;
  uint8_t mode_before;
  uint16_t base_before;
  uint8_t mode_after;
  uint16_t base_after;
};

// ALT F7 and F8 step the base by one page of the current mode, and the sums wrap at 16 bits. In
// mode 6, 0x0600 - 0x1800 = 0xEE00. In mode 7, 0xFE00 + 0x0C00 = 0x0A00. CTL moves the base by
// 0x200, and SFT steps the mode around 0..7.
TEST_F(FunctionKeys, ScreenKeysMoveTheSamWindowWithoutRangeChecks) {
  const SamCase cases[] = {
      {"ALT F7 in mode 0", 0x6E, 0, 0x0400, 0, 0x0200},
      {"ALT F7 in mode 6", 0x6E, 6, 0x0600, 6, 0xEE00},
      {"ALT F8 in mode 3", 0x6F, 3, 0x0400, 3, 0x0A00},
      {"ALT F8 in mode 7", 0x6F, 7, 0xFE00, 7, 0x0A00},
      {"CTL F7 at 0", 0x64, 2, 0x0000, 2, 0xFE00},
      {"CTL F8 at $FE00", 0x65, 2, 0xFE00, 2, 0x0000},
      {"SFT F7 in mode 0", 0x5A, 0, 0x0400, 7, 0x0400},
      {"SFT F8 in mode 7", 0x5B, 7, 0x0400, 0, 0x0400},
  };
  for (const SamCase& c : cases) {
    renew();
    sam.sam_video_mode = c.mode_before;
    sam.display_base = c.base_before;
    EXPECT_TRUE(run_command(c.code)) << c.what;
    EXPECT_EQ(sam.sam_video_mode, c.mode_after) << c.what;
    EXPECT_EQ(sam.display_base, c.base_after) << c.what;
  }
}

// ALT F5 gives mode 0 at 0x0400 and clears the top nibble (0xF7 to 0x07). ALT F6 gives mode 6 at
// 0x0600 and sets the top nibble to E (0xE7).
TEST_F(FunctionKeys, ViewTextAndGraphicsScreens) {
  sam.sam_video_mode = 3;
  sam.display_base = 0x2000;
  vdg() = 0xF7;
  EXPECT_TRUE(run_command(0x6C));  // ALT F5
  EXPECT_EQ(sam.sam_video_mode, 0);
  EXPECT_EQ(sam.display_base, 0x0400);
  EXPECT_EQ(vdg(), 0x07);
  EXPECT_TRUE(run_command(0x6D));  // ALT F6
  EXPECT_EQ(sam.sam_video_mode, 6);
  EXPECT_EQ(sam.display_base, 0x0600);
  EXPECT_EQ(vdg(), 0xE7);
}

// Starting from cursor type 1, F2 goes to 0 and then to 2, and the PC cursor shape follows each
// step. F3 sets lower-case text, and F4 toggles the digital joystick.
TEST_F(FunctionKeys, CursorLowerCaseAndJoystickSwitches) {
  display.shown_mode = kTextMode;
  display.cursor_type = 1;  // block, as a program may set it
  EXPECT_TRUE(run_command(0x3C));
  EXPECT_EQ(display.cursor_type, 0);
  EXPECT_EQ(pc_screen.cursor_shape, CursorShape::None);
  EXPECT_TRUE(run_command(0x3C));
  EXPECT_EQ(display.cursor_type, 2);
  EXPECT_EQ(pc_screen.cursor_shape, CursorShape::Underline);
  EXPECT_TRUE(run_command(0x3D));
  EXPECT_TRUE(display.lower_case_text);
  EXPECT_TRUE(run_command(0x3E));
  EXPECT_TRUE(joystick.joy_digital);
  EXPECT_TRUE(run_command(0x3E));
  EXPECT_FALSE(joystick.joy_digital);
}

// Codes outside the table return false and leave the VDG byte untouched.
TEST_F(FunctionKeys, CodesOutsideTheTableAreNoCommands) {
  for (uint8_t code : {0x00, 0x43, 0x44, 0x55, 0x62, 0x66, 0x70, 0x85, 0x86, 0x8B, 0x02, 0x0F}) {
    vdg() = 0x5A;
    EXPECT_FALSE(run_command(code)) << std::hex << int{code};
    EXPECT_EQ(vdg(), 0x5A);
  }
}

struct PollCase {
  const char* script;
  int result;
  std::function<bool()> effect;
};

// Hardware-mapped mode: the poll reads the keys the script holds, acts, and
// returns once the key has come up (F9 and F10 at once).
TEST_F(FunctionKeys, PollActsOnTheKeysHeldWithTheModifierOrder) {
  // With mode 1 and base 0x2000, Ctrl+F7 gives 0x1E00 and Alt+F7 gives 0x1C00. Alt+Shift+F7 acts
  // as Alt alone, Shift+Ctrl+F7 as Shift alone, and Ctrl+Alt+F8 as Alt alone (0x2400, not 0x2200),
  // so the order is Alt, then Shift, then Ctrl. F9 and Shift+F9 keep the byte at 0x0071, while
  // Alt+F9 clears it.
  const PollCase cases[] = {
      {"{F2}", kPollNothing, [] { return display.cursor_type == 2; }},
      {"{Shift+F2}", kPollNothing, [] { return display.cursor_type == 2; }},
      {"{Ctrl+F5}", kPollNothing, [] { return bus.address_space[0xFF22] == 0x08; }},
      {"{Alt+F5}", kPollNothing, [] { return sam.display_base == 0x0400 && bus.address_space[0xFF22] == 0; }},
      {"{F7}", kPollNothing, [] { return bus.address_space[0xFF22] == 0; }},
      {"{Shift+F7}", kPollNothing, [] { return sam.sam_video_mode == 0; }},
      {"{Ctrl+F7}", kPollNothing, [] { return sam.display_base == 0x1E00; }},
      {"{Alt+F7}", kPollNothing, [] { return sam.display_base == 0x1C00; }},
      {"{Alt+Shift+F7}", kPollNothing, [] { return sam.display_base == 0x1C00 && sam.sam_video_mode == 1; }},
      {"{Shift+Ctrl+F7}", kPollNothing, [] { return sam.sam_video_mode == 0 && sam.display_base == 0x2000; }},
      {"{Shift+Ctrl+F8}", kPollNothing, [] { return sam.sam_video_mode == 2; }},
      {"{Ctrl+Alt+F8}", kPollNothing, [] { return sam.display_base == 0x2400; }},
      {"{F9}", kPollReset, [] { return bus.address_space[0x0071] == 0x55; }},
      {"{Shift+F9}", kPollReset, [] { return bus.address_space[0x0071] == 0x55; }},
      {"{Alt+F9}", kPollReset, [] { return bus.address_space[0x0071] == 0; }},
      {"{Ctrl+F9}", kPollNothing, [] { return keyboard.key_state[0x43] == 0; }},
      {"{F10}", kPollExit, [] { return true; }},
      {"{Ctrl+F10}", kPollExit, [] { return true; }},
      // The shell: a key answers the screen that says there is no terminal.
      {"{Alt+F10}{wait 8}{Enter}", kPollNothing, [] { return true; }},
      {"{Ctrl+B}", kPollMonitor, [] { return keyboard.key_state[0x1D] == 0; }},
      {"{Ctrl+O}", kPollTrace, [] { return keyboard.key_state[0x1D] == 0; }},
  };
  // Run from a terminal, the shell key starts $SHELL: one that ends at once.
  const char* user_shell = std::getenv("SHELL");
  const std::string saved_shell = user_shell ? user_shell : "";
  // The Alt+F10 case would otherwise start the user's own shell; the variable is put back after
  // the loop.
  setenv("SHELL", "/bin/true", 1);
  for (const PollCase& c : cases) {
    renew();
    enter_hardware_mode();
    sam.sam_video_mode = 1;  // pages of 1024 bytes
    sam.display_base = 0x2000;
    ram(0x0071) = 0x55;
    start_script(c.script);
    EXPECT_EQ(poll_function_keys(), c.result) << c.script;
    EXPECT_TRUE(c.effect()) << c.script;
    EXPECT_TRUE(key_hook_active) << c.script;
    if (c.result == kPollNothing) {
      // A poll that returns nothing must leave F1 to F8 (scan codes 0x3B to 0x42) up.
      for (int key = 0x3B; key <= 0x42; ++key) EXPECT_EQ(keyboard.key_state[key], 0) << c.script;
    }
  }
  if (user_shell)
    setenv("SHELL", saved_shell.c_str(), 1);
  else
    unsetenv("SHELL");
}

// A held Ctrl with no function key neither acts nor changes the keyboard mode.
TEST_F(FunctionKeys, CtrlHeldAloneDoesNothing) {
  enter_hardware_mode();
  keyboard.key_state[0x1D] = 1;
  EXPECT_EQ(poll_function_keys(), kPollNothing);
  EXPECT_TRUE(key_hook_active);
  EXPECT_EQ(options.keyboard_mode, kHardwareMappedKeyboard);
}

// Ctrl+F1 switches to the OS-breakpoint mode and removes the handler, but only once Ctrl and F1
// have been released.
TEST_F(FunctionKeys, CtrlF1InHardwareModeTakesTheHandlerOutOnceTheKeysAreUp) {
  enter_hardware_mode();
  start_script("{Ctrl+F1}a");
  EXPECT_EQ(poll_function_keys(), kPollNothing);
  EXPECT_EQ(options.keyboard_mode, kOsBreakpointKeyboard);
  EXPECT_FALSE(key_hook_active);
  EXPECT_NE(keyboard_get_vector(), key_interrupt);
  EXPECT_EQ(keyboard.key_state[0x1D], 0);
  EXPECT_EQ(keyboard.key_state[0x3B], 0);
  // The next key goes to the BIOS, and so to the ROM's keyboard poll routine.
  keyboard_trap();
  // Poll the PC and trap again until a key byte reaches A; the scripted 'a' arrives as 0x41.
  while (cpu.a == 0) {
    pc_poll();
    keyboard_trap();
  }
  EXPECT_EQ(cpu.a, 0x41);
}

}  // namespace
