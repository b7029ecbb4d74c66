#include "platform/key_script.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "platform/bios.h"
#include "platform/mouse.h"

namespace {

constexpr PcKey kLeftShift = {0x2A, false};

// The keys of the main block, with the character each types alone and with Shift.
struct TypingKey {
  char plain;
  char shifted;
  uint8_t code;
};
constexpr TypingKey kTypingKeys[] = {
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'\\', '|', 0x2B}, {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23},  {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26},
    {';', ':', 0x27},  {'\'', '"', 0x28}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},  {' ', ' ', 0x39},
};

struct NamedKey {
  const char* name;
  PcKey key;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {0x1C, false}}, {"Esc", {0x01, false}},  {"Up", {0x48, true}},          {"Down", {0x50, true}},
    {"Left", {0x4B, true}},   {"Right", {0x4D, true}}, {"Home", {0x47, true}},        {"End", {0x4F, true}},
    {"PgUp", {0x49, true}},   {"PgDn", {0x51, true}},  {"Ins", {0x52, true}},         {"Del", {0x53, true}},
    {"Backspace", {0x0E, false}}, {"Tab", {0x0F, false}},
    {"F1", {0x3B, false}}, {"F2", {0x3C, false}}, {"F3", {0x3D, false}}, {"F4", {0x3E, false}},
    {"F5", {0x3F, false}}, {"F6", {0x40, false}}, {"F7", {0x41, false}}, {"F8", {0x42, false}},
    {"F9", {0x43, false}}, {"F10", {0x44, false}},
};

constexpr NamedKey kModifiers[] = {
    {"Shift+", kLeftShift},
    {"Ctrl+", {0x1D, false}},
    {"Alt+", {0x38, false}},
};

const TypingKey* find_typing_key(char c) {
  for (const TypingKey& key : kTypingKeys) {
    if (key.plain == c || key.shifted == c) return &key;
  }
  return nullptr;
}

const NamedKey* find_named_key(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (name.size() == std::string_view(key.name).size() && strncasecmp(name.data(), key.name, name.size()) == 0) {
      return &key;
    }
  }
  return nullptr;
}

// Takes one modifier name off the front of text.
const NamedKey* take_modifier(std::string_view& text) {
  for (const NamedKey& modifier : kModifiers) {
    const std::string_view name(modifier.name);
    if (text.size() > name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0) {
      text.remove_prefix(name.size());
      return &modifier;
    }
  }
  return nullptr;
}

void add_step(KeyScript& script, ScriptStep step) { script.steps.push_back(std::move(step)); }

void add_pause(KeyScript& script, long polls) {
  if (polls > 0) add_step(script, {ScriptAction::Pause, {}, polls, {}});
}

// A character typed alone; with modifiers a letter names its key, so that
// {Ctrl+B} is Ctrl and the B key without Shift.
bool resolve_character(std::vector<PcKey>& modifiers, char c, PcKey& key) {
  const TypingKey* typing_key = find_typing_key(c);
  if (!typing_key) return false;
  const bool names_a_key = !modifiers.empty() && std::isalpha(static_cast<unsigned char>(c));
  if (c != typing_key->plain && !names_a_key) modifiers.push_back(kLeftShift);
  key = {typing_key->code, false};
  return true;
}

bool add_character(KeyScript& script, std::vector<PcKey> modifiers, char c) {
  PcKey key;
  if (!resolve_character(modifiers, c, key)) return false;
  key_script_add_keystroke(script, modifiers, key);
  return true;
}

bool parse_count(std::string_view digits, long& count) {
  if (digits.empty() || digits.size() > 9) return false;
  count = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    count = count * 10 + (c - '0');
  }
  return true;
}

// A screen dump's path, relative to the current directory or absolute: it
// names a file (the extension is added) in a folder that exists. Control
// characters are refused: a NUL would cut the name short where the file is
// opened, so the dump would land under another name.
bool is_dump_path(std::string_view text) {
  const std::filesystem::path path(text);
  if (text.empty() || text.back() == '/' || !path.has_filename()) return false;
  if (std::any_of(text.begin(), text.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); })) {
    return false;
  }
  std::error_code error;
  return path.parent_path().empty() || std::filesystem::is_directory(path.parent_path(), error);
}

bool starts_with_word(std::string_view text, std::string_view word) {
  return text.size() > word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0 &&
         text[word.size()] == ' ';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A key with its modifiers: "F1", "Ctrl+Alt+Del", "a", "Shift+?".
bool resolve_key(std::string_view text, std::vector<PcKey>& modifiers, PcKey& key) {
  while (const NamedKey* modifier = take_modifier(text)) modifiers.push_back(modifier->key);
  if (const NamedKey* named = find_named_key(text)) {
    key = named->key;
    return true;
  }
  return text.size() == 1 && resolve_character(modifiers, text.front(), key);
}

// "KEY N": the key held for N polls.
bool parse_hold(std::string_view text, KeyScript& script) {
  text = trim(text);
  const size_t space = text.rfind(' ');
  if (space == std::string_view::npos) return false;
  long polls = 0;
  std::vector<PcKey> modifiers;
  PcKey key;
  if (!parse_count(text.substr(space + 1), polls) || polls < 1) return false;
  if (!resolve_key(trim(text.substr(0, space)), modifiers, key)) return false;
  key_script_add_keystroke(script, modifiers, key, polls);
  return true;
}

constexpr int kMostNumbers = 2;

// count numbers separated by spaces, each within its limit.
bool parse_numbers(std::string_view text, int count, const long (&limits)[kMostNumbers], long (&values)[kMostNumbers]) {
  for (int number = 0; number < count; ++number) {
    text = trim(text);
    const size_t end = std::min(text.find(' '), text.size());
    if (!parse_count(text.substr(0, end), values[number]) || values[number] > limits[number]) return false;
    text.remove_prefix(end);
  }
  return trim(text).empty();
}

constexpr long kMouseRight = 639, kMouseBottom = 199, kMouseButtonBits = 7;
constexpr long kGamePortReading = 65535, kJoystickButtonBits = 3;

// The pointing-device steps: their word, their numbers and limits.
struct DeviceStep {
  const char* word;
  ScriptAction action;
  int count;
  long limits[kMostNumbers];
};
constexpr DeviceStep kDeviceSteps[] = {
    {"mouse", ScriptAction::MouseMove, 2, {kMouseRight, kMouseBottom}},
    {"mouse-buttons", ScriptAction::MouseButtons, 1, {kMouseButtonBits}},
    {"joystick", ScriptAction::JoystickMove, 2, {kGamePortReading, kGamePortReading}},
    {"joystick-buttons", ScriptAction::JoystickButtons, 1, {kJoystickButtonBits}},
};

// Returns false when inside is no device step; ok tells whether it was read.
bool parse_device_step(std::string_view inside, KeyScript& script, bool& ok) {
  for (const DeviceStep& device : kDeviceSteps) {
    const std::string_view word(device.word);
    if (!starts_with_word(inside, word)) continue;
    long values[kMostNumbers] = {};
    ok = parse_numbers(inside.substr(word.size()), device.count, device.limits, values);
    if (ok) add_step(script, {device.action, {}, 0, {}, values[0], values[1]});
    return true;
  }
  return false;
}

// The steps that write a picture under a name: the PC screen, the machine's own.
struct PictureStep {
  const char* word;
  ScriptAction action;
};
constexpr PictureStep kPictureSteps[] = {{"screen", ScriptAction::Screen}, {"picture", ScriptAction::Picture}};

// What the braces hold; false when it means nothing.
bool parse_braces(std::string_view inside, KeyScript& script) {
  if (starts_with_word(inside, "wait")) {
    long polls = 0;
    if (!parse_count(trim(inside.substr(4)), polls)) return false;
    add_pause(script, polls);
    return true;
  }
  for (const auto& [word, action] : kPictureSteps) {
    if (!starts_with_word(inside, word)) continue;
    const std::string_view name = trim(inside.substr(std::string_view(word).size()));
    if (!is_dump_path(name)) return false;
    add_step(script, {action, {}, 0, std::string(name)});
    return true;
  }
  if (starts_with_word(inside, "hold")) return parse_hold(inside.substr(4), script);
  bool ok = false;
  if (parse_device_step(inside, script, ok)) return ok;
  std::vector<PcKey> modifiers;
  PcKey key;
  if (!resolve_key(inside, modifiers, key)) return false;
  key_script_add_keystroke(script, modifiers, key);
  return true;
}

}  // namespace

void key_script_add_keystroke(KeyScript& script, const std::vector<PcKey>& modifiers, PcKey key, long hold_polls) {
  for (const PcKey& modifier : modifiers) add_step(script, {ScriptAction::Press, modifier, 0, {}});
  add_step(script, {ScriptAction::Press, key, 0, {}});
  add_pause(script, hold_polls);
  add_step(script, {ScriptAction::Release, key, 0, {}});
  for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
    add_step(script, {ScriptAction::Release, *modifier, 0, {}});
  }
  add_pause(script, kKeyGapPolls);
}

namespace {

std::string at_character(size_t at) { return " at character " + std::to_string(at + 1); }

// Reads the script into steps; returns the offending text's message with its
// place in the script, or "" when all was read.
std::string read_script(const std::string& text, KeyScript& script) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '{') {
      if (!add_character(script, {}, text[at])) return "cannot type \"" + text.substr(at, 1) + "\"" + at_character(at);
      ++at;
      continue;
    }
    // The brace's contents are at least one character, so "{}}" holds "}".
    const size_t close = text.find('}', at + 2);
    if (close == std::string::npos) return "no closing brace in \"" + text.substr(at) + "\"" + at_character(at);
    if (!parse_braces(std::string_view(text).substr(at + 1, close - at - 1), script)) {
      return "cannot read \"" + text.substr(at, close + 1 - at) + "\"" + at_character(at);
    }
    at = close + 1;
  }
  return {};
}

}  // namespace

bool key_script_parse(const std::string& text, KeyScript& script, std::string& error) {
  script = KeyScript{};
  error = read_script(text, script);
  if (error.empty()) return true;
  script = KeyScript{};
  return false;
}

namespace {

// The buttons held, as set: the BIOS reads them active low in bits 4-7.
uint8_t joystick_pressed() { return static_cast<uint8_t>((~bios_joystick_buttons() >> 4) & 0x0F); }

// Joystick A's axes and buttons; joystick B's axes read 0.
void set_joystick_a(uint16_t x, uint16_t y, uint8_t pressed) {
  JoystickReading reading;
  reading.axes[0] = x;
  reading.axes[1] = y;
  reading.pressed = pressed;
  bios_set_joystick(reading);
}

}  // namespace

void key_script_run_poll(KeyScript& script, ScreenWriter write_screen, ScreenWriter write_picture) {
  while (script.next < script.steps.size()) {
    const ScriptStep& step = script.steps[script.next];
    switch (step.action) {
      case ScriptAction::Pause:
        if (script.pause_left == 0) script.pause_left = step.polls;
        if (--script.pause_left == 0) ++script.next;
        return;
      case ScriptAction::Press:
        keyboard_press(step.key);
        break;
      case ScriptAction::Release:
        keyboard_release(step.key);
        break;
      case ScriptAction::Screen:
        write_screen(step.name);
        break;
      case ScriptAction::Picture:
        write_picture(step.name);
        break;
      case ScriptAction::MouseMove:
        mouse_move_to(static_cast<int>(step.x), static_cast<int>(step.y));
        break;
      case ScriptAction::MouseButtons:
        mouse_set_buttons(static_cast<uint8_t>(step.x));
        break;
      case ScriptAction::JoystickMove:
        set_joystick_a(static_cast<uint16_t>(step.x), static_cast<uint16_t>(step.y), joystick_pressed());
        break;
      case ScriptAction::JoystickButtons:
        set_joystick_a(bios_joystick_read(0), bios_joystick_read(1), static_cast<uint8_t>(step.x));
        break;
    }
    ++script.next;
  }
}

bool key_script_finished(const KeyScript& script) { return script.next >= script.steps.size(); }

bool key_script_uses_mouse(const KeyScript& script) {
  for (const ScriptStep& step : script.steps)
    if (step.action == ScriptAction::MouseMove || step.action == ScriptAction::MouseButtons) return true;
  return false;
}
