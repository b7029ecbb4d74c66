#include "ui/function_keys.h"

#include <iterator>

#include "core/address_space.h"
#include "core/memory_map.h"
#include "core/machine_config.h"
#include "hardware/io_page.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/video_display.h"
#include "media/snapshot_loader.h"
#include "media/virtual_cassette.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "ui/dos_screen.h"
#include "ui/help_screens.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kSmallStep = 0x0200;

uint8_t& vdg_byte() { return bus.address_space[kPia1DataB]; }

// How F6 and F7 change a graphics mode byte, by its top four bits $8-$F
// (A/G and GM2-GM0): AND with one mask, then OR with the other.
struct ModeChange {
  uint8_t and_mask;
  uint8_t or_mask;
};
constexpr ModeChange kKeep = {0xFF, 0x00};
constexpr ModeChange kToCg1 = {0x8F, 0x00};
constexpr ModeChange kToRg6 = {0xFF, 0xF0};
constexpr ModeChange kColourCountChanges[8] = {
    {0xFF, 0xD0},  // CG1 to RG3
    kToCg1,        // RG1
    kToRg6,        // CG2
    kToCg1,        // RG2
    kToRg6,        // CG3
    kToCg1,        // RG3
    kToRg6,        // CG6
    {0xEF, 0x00},  // RG6 to CG6
};
constexpr ModeChange kPixelWidthChanges[8] = {
    {0xFF, 0xE0},  // CG1 to CG6
    kToRg6,        // RG1
    kToCg1,        // CG2
    kToRg6,        // RG2
    kToCg1,        // CG3
    kToRg6,        // RG3
    kToCg1,        // CG6
    {0xDF, 0x00},  // RG6 to RG3
};

uint8_t apply_mode_change(const ModeChange (&changes)[8], uint8_t vdg) {
  const ModeChange change = (vdg & 0x80) ? changes[(vdg >> 4) & 7] : kKeep;
  return static_cast<uint8_t>((vdg & change.and_mask) | change.or_mask);
}

void set_vdg(uint8_t value) {
  vdg_byte() = value;
  display_set_vdg(value);
}

void move_display(int offset) { sam.display_base = static_cast<uint16_t>(sam.display_base + offset); }

void step_resolution(int step) { sam.sam_video_mode = static_cast<uint8_t>((sam.sam_video_mode + step) & 7); }

void toggle_cursor() {
  display.cursor_type = display.cursor_type == 0 ? 2 : 0;
  if (text_shown()) console_set_cursor_shape(static_cast<CursorShape>(display.cursor_type));
}

void toggle_lower_case() {
  display.lower_case_text = !display.lower_case_text;
  if (text_shown()) redraw_screen();
}

void toggle_keyboard_type() {
  options.keyboard_mode ^= 1;
  wait_ctrl_release();
}

void show_text_page() {
  sam.sam_video_mode = 0;
  sam.display_base = 0x0400;
  vdg_byte() &= 0x0F;
  display_init(true);
}

void show_graphics_page() {
  sam.sam_video_mode = 6;
  sam.display_base = 0x0600;
  vdg_byte() |= 0xE0;
  display_init(true);
}

struct Command {
  uint8_t code;
  void (*action)();
};

constexpr Command kCommands[] = {
    {0x3B, show_help_screen},
    {0x3C, toggle_cursor},
    {0x3D, toggle_lower_case},
    {0x3E, [] { joystick.joy_digital = !joystick.joy_digital; }},
    {0x3F, [] { set_vdg(vdg_byte() ^ kCssBit); }},
    {0x40, [] { set_vdg(toggled_colour_count(vdg_byte())); }},
    {0x41, [] { set_vdg(toggled_pixel_width(vdg_byte())); }},
    {0x42, [] { cassette_close(true); }},
    {0x54, [] { dos_screen(kManual); }},
    {0x57, [] { dos_screen(kWorkspaceDirectory); }},
    {0x5A, [] { step_resolution(-1); }},
    {0x5B, [] { step_resolution(+1); }},
    {0x5E, toggle_keyboard_type},
    {0x61, [] { dos_screen(kArchiveDirectory); }},
    {0x64, [] { move_display(-kSmallStep); }},
    {0x65, [] { move_display(+kSmallStep); }},
    {0x68, show_info_screen},
    {0x6B, [] { dos_screen(kGamesDirectory); }},
    {0x6C, show_text_page},
    {0x6D, show_graphics_page},
    {0x6E, [] { move_display(-kSamModeBytes[sam.sam_video_mode & 7]); }},
    {0x6F, [] { move_display(+kSamModeBytes[sam.sam_video_mode & 7]); }},
    {0x71, [] { dos_screen(kDosShell); }},
};

// The keyboard knows the command codes so that it can hand them here.
constexpr bool matches_keyboard_command_codes() {
  if (std::size(kCommands) != std::size(kCommandCodes)) return false;
  for (size_t k = 0; k < std::size(kCommands); ++k)
    if (kCommands[k].code != kCommandCodes[k]) return false;
  return true;
}
static_assert(matches_keyboard_command_codes());

// The hardware-mapped function-key poll reads the live key table.

enum class Modifier : uint8_t { None, Shift, Ctrl, Alt };

bool held(Modifier modifier) {
  switch (modifier) {
    case Modifier::Shift: return key_down(kScanLeftShift) || key_down(kScanRightShift);
    case Modifier::Ctrl: return key_down(kScanLeftCtrl) || key_down(kScanRightCtrl);
    case Modifier::Alt: return key_down(kScanLeftAlt) || key_down(kScanRightAlt);
    case Modifier::None: break;
  }
  return true;
}

// F1-F8: the command of each key with the modifiers tested in order; the
// first modifier held decides, and None ends the list with the plain command.
struct ModifierChoice {
  Modifier modifier;
  uint8_t code;
};
constexpr int kChoices = 4;
constexpr ModifierChoice kFunctionKeyChoices[8][kChoices] = {
    {{Modifier::Alt, 0x68}, {Modifier::Ctrl, 0x5E}, {Modifier::Shift, 0x54}, {Modifier::None, 0x3B}},
    {{Modifier::None, 0x3C}},
    {{Modifier::None, 0x3D}},
    {{Modifier::Alt, 0x6B}, {Modifier::Shift, 0x57}, {Modifier::Ctrl, 0x61}, {Modifier::None, 0x3E}},
    {{Modifier::Alt, 0x6C}, {Modifier::None, 0x3F}},
    {{Modifier::Alt, 0x6D}, {Modifier::None, 0x40}},
    {{Modifier::Alt, 0x6E}, {Modifier::Shift, 0x5A}, {Modifier::Ctrl, 0x64}, {Modifier::None, 0x41}},
    {{Modifier::Alt, 0x6F}, {Modifier::Shift, 0x5B}, {Modifier::Ctrl, 0x65}, {Modifier::None, 0x42}},
};

constexpr uint8_t kScanB = 0x30;
constexpr uint8_t kScanO = 0x18;
constexpr uint8_t kScanF8 = kScanF1 + 7;
constexpr uint8_t kScanF9 = kScanF1 + 8;
constexpr uint8_t kAltF10Command = 0x71;

uint8_t chosen_code(const ModifierChoice (&choices)[kChoices]) {
  for (const ModifierChoice& choice : choices)
    if (held(choice.modifier)) return choice.code;
  return 0;  // not reached: every list ends with None
}

int first_function_key_down() {
  for (int key = kScanF1; key <= kScanF10; ++key)
    if (key_down(key)) return key;
  return -1;
}

bool any_of_f1_to_f8_down() {
  for (int key = kScanF1; key <= kScanF8; ++key)
    if (key_down(key)) return true;
  return false;
}

void wait_while(bool (*condition)()) {
  while (condition()) pc_poll();
}

// F9 and F10 act at once; the others run their command. Returns the main
// loop's part, or kPollNothing when it has none.
int act_on_function_key(int key) {
  if (key == kScanF10) {
    if (!held(Modifier::Alt)) return kPollExit;
    run_command(kAltF10Command);
    return kPollNothing;
  }
  if (key == kScanF9) {
    if (!held(Modifier::Ctrl)) {
      if (held(Modifier::Alt)) bus.address_space[kWarmStartFlag] = 0;
      return kPollReset;
    }
    // Loaded once: a snapshot loaded again at every instruction while F9 is
    // held would throw away whatever the program did meanwhile.
    load_snapshot();
    wait_while([] { return key_down(kScanF9); });
    return kPollNothing;
  }
  run_command(chosen_code(kFunctionKeyChoices[key - kScanF1]));
  return kPollNothing;
}

}  // namespace

uint8_t toggled_colour_count(uint8_t vdg) { return apply_mode_change(kColourCountChanges, vdg); }
uint8_t toggled_pixel_width(uint8_t vdg) { return apply_mode_change(kPixelWidthChanges, vdg); }

bool run_command(uint8_t code) {
  for (const Command& command : kCommands) {
    if (command.code != code) continue;
    command.action();
    return true;
  }
  return false;
}

int poll_function_keys() {
  if (key_down(kScanB) || key_down(kScanO)) {
    const int result = key_down(kScanB) ? kPollMonitor : kPollTrace;
    wait_ctrl_release();
    return result;
  }
  const int key = first_function_key_down();
  if (key >= 0) {
    const int result = act_on_function_key(key);
    if (result != kPollNothing) return result;
  }
  wait_while(any_of_f1_to_f8_down);
  if (options.keyboard_mode == kOsBreakpointKeyboard) {
    remove_key_hook();
  }
  return kPollNothing;
}
