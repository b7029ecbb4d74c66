// Key scripts: text that the headless frontend types on the PC keyboard.
// Plain characters are typed as a US keyboard types them (Shift added where
// needed); braces hold the rest: named keys ({Enter} {Esc} {Up} {Down}
// {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {Backspace} {Tab}
// {F1}..{F10}), keys with modifiers ({Shift+F1} {Ctrl+B} {Alt+F9}), a pause
// ({wait N}, N polls), a screen dump ({screen PATH}) and the machine's own
// picture ({picture PATH}): each a file in an existing folder, named relative
// to the current directory or absolute; .txt or .png is added. "{{}" types a
// brace.
// {hold KEY N} holds a key (with any modifiers) for N polls, long enough for
// the keyboard's repeat to start when N is large. The pointing devices:
// {mouse X Y} moves the mouse to X, Y of the 640x200 screen, {mouse-buttons N}
// holds its buttons (bit 0 left, 1 right, 2 middle), {joystick X Y} sets
// joystick A's raw game-port readings and {joystick-buttons N} its buttons
// (bit 0 button 1, bit 1 button 2).
#pragma once
#include <string>
#include <vector>

#include "platform/keyboard_port.h"

enum class ScriptAction : uint8_t { Press, Release, Pause, Screen, Picture, MouseMove, MouseButtons, JoystickMove, JoystickButtons };

struct ScriptStep {
  ScriptAction action;
  PcKey key = {};    // Press, Release
  long polls = 0;    // Pause: at least 1
  std::string name;  // Screen, Picture: the file's path without its extension
  long x = 0, y = 0; // MouseMove, JoystickMove; x alone holds the buttons
};

// Each key is held for a few polls and then released, with a gap before the
// next one, so that the BIOS and a program scanning the keys held both see it.
constexpr long kKeyHoldPolls = 3;
constexpr long kKeyGapPolls = 3;

struct KeyScript {
  std::vector<ScriptStep> steps;
  size_t next = 0;       // the step to run
  long pause_left = 0;   // polls still to wait in the pause at next
};

// Reads a script into steps. On a syntax error returns false and sets error
// to a message that quotes the offending text and gives its character position.
bool key_script_parse(const std::string& text, KeyScript& script, std::string& error);

// Adds the steps that type key with the modifier keys held around it,
// holding the key for hold_polls.
void key_script_add_keystroke(KeyScript& script, const std::vector<PcKey>& modifiers, PcKey key,
                              long hold_polls = kKeyHoldPolls);

// Whether the script moves the mouse or presses its buttons.
bool key_script_uses_mouse(const KeyScript& script);

// One poll of the script: runs its presses, releases, screen dumps and
// pictures up to the next pause, and one poll of that pause.
using ScreenWriter = void (*)(const std::string& name);
void key_script_run_poll(KeyScript& script, ScreenWriter write_screen, ScreenWriter write_picture);

bool key_script_finished(const KeyScript& script);
