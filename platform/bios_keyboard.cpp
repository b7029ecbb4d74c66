// The BIOS keyboard: the interrupt handler that turns scan codes into key
// words and shift state, and the keyboard services that read them.
#include <array>

#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"

namespace {

constexpr uint8_t kGreyPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;

// Keys whose words depend on a lock: letters on Caps Lock, keypad keys on Num Lock.
enum class KeyKind : uint8_t { Plain, Letter, Keypad };

// The key words of one key alone and with Shift, Ctrl and Alt; 0 where that
// combination gives no key word.
struct KeyWords {
  uint8_t code;
  uint16_t normal, shifted, ctrl, alt;
  KeyKind kind;
};

constexpr uint16_t word(uint8_t code, uint8_t character) { return static_cast<uint16_t>(code << 8 | character); }

constexpr KeyWords plain(uint8_t code, char normal, char shifted, uint8_t ctrl_character, bool has_ctrl, uint8_t alt_code) {
  return {code,
          word(code, static_cast<uint8_t>(normal)),
          word(code, static_cast<uint8_t>(shifted)),
          has_ctrl ? word(code, ctrl_character) : uint16_t{0},
          alt_code ? word(alt_code, 0) : uint16_t{0},
          KeyKind::Plain};
}
// Alt with a digit key gives $78-$81, Alt with the - and = keys $82 and $83.
constexpr KeyWords top_row(uint8_t code, char normal, char shifted) {
  return plain(code, normal, shifted, 0, false, static_cast<uint8_t>(code + 0x76));
}
constexpr KeyWords letter(uint8_t code, char lower) {
  return {code, word(code, static_cast<uint8_t>(lower)), word(code, static_cast<uint8_t>(lower - 0x20)),
          word(code, static_cast<uint8_t>(lower - 0x60)), word(code, 0), KeyKind::Letter};
}
// F1-F10: $3B-$44, with Shift $54-$5D, Ctrl $5E-$67, Alt $68-$71.
constexpr KeyWords function_key(int number) {
  const uint8_t code = static_cast<uint8_t>(0x3A + number);
  return {code, word(code, 0), word(static_cast<uint8_t>(0x53 + number), 0), word(static_cast<uint8_t>(0x5D + number), 0),
          word(static_cast<uint8_t>(0x67 + number), 0), KeyKind::Plain};
}
// Keypad keys give cursor words, or their digit with Num Lock (or Shift).
constexpr KeyWords keypad(uint8_t code, char digit, uint8_t ctrl_code) {
  return {code, word(code, 0), word(code, static_cast<uint8_t>(digit)), ctrl_code ? word(ctrl_code, 0) : uint16_t{0}, 0,
          KeyKind::Keypad};
}

// Keys of the enhanced keyboard that the BIOS reports only through its
// enhanced services (Alt with Enter, Ctrl with the Up arrow, F11...) give no
// word here, as for a program that reads the keyboard the classic way.
constexpr KeyWords kKeys[] = {
    plain(0x01, 0x1B, 0x1B, 0x1B, true, 0),
    top_row(0x02, '1', '!'), {0x03, word(0x03, '2'), word(0x03, '@'), word(0x03, 0), word(0x79, 0), KeyKind::Plain},
    top_row(0x04, '3', '#'), top_row(0x05, '4', '$'), top_row(0x06, '5', '%'),
    plain(0x07, '6', '^', 0x1E, true, 0x7D), top_row(0x08, '7', '&'), top_row(0x09, '8', '*'),
    top_row(0x0A, '9', '('), top_row(0x0B, '0', ')'), plain(0x0C, '-', '_', 0x1F, true, 0x82), top_row(0x0D, '=', '+'),
    plain(0x0E, 0x08, 0x08, 0x7F, true, 0), {0x0F, word(0x0F, 0x09), word(0x0F, 0), 0, 0, KeyKind::Plain},
    letter(0x10, 'q'), letter(0x11, 'w'), letter(0x12, 'e'), letter(0x13, 'r'), letter(0x14, 't'),
    letter(0x15, 'y'), letter(0x16, 'u'), letter(0x17, 'i'), letter(0x18, 'o'), letter(0x19, 'p'),
    plain(0x1A, '[', '{', 0x1B, true, 0), plain(0x1B, ']', '}', 0x1D, true, 0), plain(0x1C, 0x0D, 0x0D, 0x0A, true, 0),
    letter(0x1E, 'a'), letter(0x1F, 's'), letter(0x20, 'd'), letter(0x21, 'f'), letter(0x22, 'g'),
    letter(0x23, 'h'), letter(0x24, 'j'), letter(0x25, 'k'), letter(0x26, 'l'),
    plain(0x27, ';', ':', 0, false, 0), plain(0x28, '\'', '"', 0, false, 0), plain(0x29, '`', '~', 0, false, 0),
    plain(0x2B, '\\', '|', 0x1C, true, 0),
    letter(0x2C, 'z'), letter(0x2D, 'x'), letter(0x2E, 'c'), letter(0x2F, 'v'), letter(0x30, 'b'),
    letter(0x31, 'n'), letter(0x32, 'm'),
    plain(0x33, ',', '<', 0, false, 0), plain(0x34, '.', '>', 0, false, 0), plain(0x35, '/', '?', 0, false, 0),
    plain(0x37, '*', '*', 0, false, 0),
    plain(0x56, '\\', '|', 0, false, 0),  // the extra key left of Z
    {0x39, word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), KeyKind::Plain},
    function_key(1), function_key(2), function_key(3), function_key(4), function_key(5),
    function_key(6), function_key(7), function_key(8), function_key(9), function_key(10),
    keypad(0x47, '7', 0x77), keypad(0x48, '8', 0), keypad(0x49, '9', 0x84), plain(0x4A, '-', '-', 0, false, 0),
    keypad(0x4B, '4', 0x73), {0x4C, 0, word(0x4C, '5'), 0, 0, KeyKind::Keypad}, keypad(0x4D, '6', 0x74),
    plain(0x4E, '+', '+', 0, false, 0), keypad(0x4F, '1', 0x75), keypad(0x50, '2', 0), keypad(0x51, '3', 0x76),
    keypad(0x52, '0', 0), keypad(0x53, '.', 0),
};

// Grey keys give the same words with or without Shift and Num Lock, and none with Alt.
struct GreyKeyWords {
  uint8_t code;
  uint16_t normal, ctrl;
};
constexpr GreyKeyWords kGreyKeys[] = {
    {0x1C, word(0x1C, 0x0D), word(0x1C, 0x0A)},  // keypad Enter
    {0x35, word(0x35, '/'), 0},                  // keypad /
    {0x47, word(0x47, 0), word(0x77, 0)},        // Home
    {0x48, word(0x48, 0), 0},                    // Up
    {0x49, word(0x49, 0), word(0x84, 0)},        // PgUp
    {0x4B, word(0x4B, 0), word(0x73, 0)},        // Left
    {0x4D, word(0x4D, 0), word(0x74, 0)},        // Right
    {0x4F, word(0x4F, 0), word(0x75, 0)},        // End
    {0x50, word(0x50, 0), 0},                    // Down
    {0x51, word(0x51, 0), word(0x76, 0)},        // PgDn
    {0x52, word(0x52, 0), 0},                    // Ins
    {0x53, word(0x53, 0), 0},                    // Del
};

// Keys held down that the shift state is made of, one bit each.
enum HeldKey : uint16_t {
  kHeldRightShift = 1 << 0,
  kHeldLeftShift = 1 << 1,
  kHeldLeftCtrl = 1 << 2,
  kHeldRightCtrl = 1 << 3,
  kHeldLeftAlt = 1 << 4,
  kHeldRightAlt = 1 << 5,
  kHeldScrollLock = 1 << 6,
  kHeldNumLock = 1 << 7,
  kHeldCapsLock = 1 << 8,
  kHeldInsert = 1 << 9,
};
constexpr uint16_t kHeldShift = kHeldRightShift | kHeldLeftShift;
constexpr uint16_t kHeldCtrl = kHeldLeftCtrl | kHeldRightCtrl;
constexpr uint16_t kHeldAlt = kHeldLeftAlt | kHeldRightAlt;

// Shift and lock keys: they change the shift state and give no key word. A
// lock toggles when it goes down, not again while it repeats.
struct ShiftKey {
  uint8_t code;
  bool grey;
  uint16_t held;
  uint8_t toggles;  // the lock's shift flag, 0 for a shift key
};
constexpr ShiftKey kShiftKeys[] = {
    {0x2A, false, kHeldLeftShift, 0},  {0x36, false, kHeldRightShift, 0},
    {0x1D, false, kHeldLeftCtrl, 0},   {0x1D, true, kHeldRightCtrl, 0},
    {0x38, false, kHeldLeftAlt, 0},    {0x38, true, kHeldRightAlt, 0},
    {0x46, false, kHeldScrollLock, kShiftScrollLock},
    {0x45, false, kHeldNumLock, kShiftNumLock},
    {0x3A, false, kHeldCapsLock, kShiftCapsLock},
};

constexpr uint16_t kInsertWord = word(0x52, 0);
constexpr uint16_t kBreakWord = 0x0000;
constexpr uint8_t kInsertCode = 0x52;

struct BiosKeyboard {
  std::array<uint16_t, kKeyBufferWords> buffer = {};
  int head = 0;  // oldest word
  int count = 0;
  uint16_t held = 0;      // HeldKey bits
  uint8_t locks = 0;      // the toggled shift flags: scroll, num, caps lock and insert
  bool grey_prefix = false;  // $E0 came, the next byte is a grey key
  uint8_t alt_number = 0;    // a character code typed on the keypad with Alt held
};

BiosKeyboard keyboard;

void store_key(uint16_t key_word) {
  if (key_word == 0 || keyboard.count == kKeyBufferWords) return;
  keyboard.buffer[(keyboard.head + keyboard.count) % kKeyBufferWords] = key_word;
  ++keyboard.count;
}

const ShiftKey* find_shift_key(uint8_t code, bool grey) {
  for (const ShiftKey& key : kShiftKeys) {
    if (key.code == code && key.grey == grey) return &key;
  }
  return nullptr;
}

const KeyWords* find_key(uint8_t code) {
  for (const KeyWords& key : kKeys) {
    if (key.code == code) return &key;
  }
  return nullptr;
}

const GreyKeyWords* find_grey_key(uint8_t code) {
  for (const GreyKeyWords& key : kGreyKeys) {
    if (key.code == code) return &key;
  }
  return nullptr;
}

bool held(uint16_t keys) { return (keyboard.held & keys) != 0; }

// Ctrl with Scroll Lock is Break: the keys typed ahead are thrown away and
// a 0 word takes their place.
void control_break() {
  keyboard.head = 0;
  keyboard.buffer[0] = kBreakWord;
  keyboard.count = 1;
}

void shift_key_changed(const ShiftKey& key, bool down) {
  if (!down) {
    keyboard.held &= static_cast<uint16_t>(~key.held);
    // Releasing Alt types the character whose code was entered on the keypad.
    if ((key.held & kHeldAlt) && !held(kHeldAlt) && keyboard.alt_number != 0) {
      store_key(keyboard.alt_number);
      keyboard.alt_number = 0;
    }
    return;
  }
  if ((key.held & kHeldAlt) && !held(kHeldAlt)) keyboard.alt_number = 0;
  // With Ctrl held a lock key is a Ctrl combination, not a lock: Scroll Lock
  // is Break, Num Lock the pause (the emulator never stops for it), Caps Lock
  // nothing. With Alt held too, Alt decides, and Alt has no word for them.
  if (key.toggles && held(kHeldCtrl)) {
    if (key.toggles == kShiftScrollLock && !held(kHeldAlt)) control_break();
    return;
  }
  if (key.toggles && !held(key.held)) keyboard.locks ^= key.toggles;
  keyboard.held |= key.held;
}

uint16_t grey_key_word(uint8_t code) {
  const GreyKeyWords* key = find_grey_key(code);
  if (!key || held(kHeldAlt)) return 0;
  return held(kHeldCtrl) ? key->ctrl : key->normal;
}

// With Alt held, the keypad digits build a character code instead of keys.
bool enter_alt_digit(const KeyWords& key) {
  const uint8_t digit = static_cast<uint8_t>(key.shifted & 0xFF);
  if (key.kind != KeyKind::Keypad || digit < '0' || digit > '9') return false;
  keyboard.alt_number = static_cast<uint8_t>(keyboard.alt_number * 10 + (digit - '0'));
  return true;
}

uint16_t key_word(uint8_t code) {
  const KeyWords* key = find_key(code);
  if (!key) return 0;
  if (held(kHeldAlt)) {
    if (enter_alt_digit(*key)) return 0;
    keyboard.alt_number = 0;
    return key->alt;
  }
  if (held(kHeldCtrl)) return key->ctrl;
  bool shifted = held(kHeldShift);
  if (key->kind == KeyKind::Letter && (keyboard.locks & kShiftCapsLock)) shifted = !shifted;
  if (key->kind == KeyKind::Keypad && (keyboard.locks & kShiftNumLock)) shifted = !shifted;
  return shifted ? key->shifted : key->normal;
}

// Ins as a cursor key is a lock key: it toggles the insert state and types
// its word when it goes down, and does neither again while it repeats.
// Returns the word to store.
uint16_t insert_key(uint16_t typed, uint8_t code, bool down) {
  if (code != kInsertCode) return typed;
  if (!down) {
    keyboard.held &= static_cast<uint16_t>(~kHeldInsert);
    return typed;
  }
  if (typed != kInsertWord) return typed;
  if (held(kHeldInsert)) return 0;
  keyboard.locks ^= kShiftInsert;
  keyboard.held |= kHeldInsert;
  return typed;
}

}  // namespace

void bios_keyboard_interrupt() {
  const uint8_t byte = keyboard_read_port();
  if (byte == kGreyPrefix) {
    keyboard.grey_prefix = true;
    return;
  }
  const bool grey = keyboard.grey_prefix;
  keyboard.grey_prefix = false;
  const uint8_t code = byte & static_cast<uint8_t>(~kBreakBit);
  const bool down = (byte & kBreakBit) == 0;
  if (const ShiftKey* shift_key = find_shift_key(code, grey)) {
    shift_key_changed(*shift_key, down);
    return;
  }
  const uint16_t typed = down ? (grey ? grey_key_word(code) : key_word(code)) : 0;
  store_key(insert_key(typed, code, down));
}

uint16_t bios_read_key() {
  while (keyboard.count == 0) pc_poll();
  const uint16_t key_word = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyBufferWords;
  --keyboard.count;
  return key_word;
}

bool bios_key_waiting() {
  pc_poll();
  return bios_key_buffered();
}

bool bios_key_buffered() { return keyboard.count > 0; }

uint8_t bios_shift_state() {
  uint8_t state = keyboard.locks;
  if (held(kHeldRightShift)) state |= kShiftRight;
  if (held(kHeldLeftShift)) state |= kShiftLeft;
  if (held(kHeldCtrl)) state |= kShiftCtrl;
  if (held(kHeldAlt)) state |= kShiftAlt;
  return state;
}

void bios_keyboard_reset() { keyboard = BiosKeyboard{}; }
