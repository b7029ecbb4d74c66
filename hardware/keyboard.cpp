#include "hardware/keyboard.h"

#include <array>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "core/machine.h"


namespace {

constexpr uint8_t kPrefixByte = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr int kColumns = 8;
constexpr uint8_t kShiftRow = 6;
constexpr uint8_t kShiftColumn = 7;

constexpr uint32_t kKeyReadReleaseField = 10;  // unread for this many fields, the matrix shows its keys released
constexpr uint8_t kMatrixReleased = 14;

// BIOS shift state bits that count as SHIFT: right Shift, left Shift, Caps Lock.
constexpr uint8_t kShiftingBiosFlags = kShiftRight | kShiftLeft | kShiftCapsLock;
constexpr uint8_t kShiftRowBit = 1 << kShiftRow;

uint8_t* image() { return bus.address_space.get(); }

// One PC key (key_state index) at one matrix position, Dragon row order.
struct MatrixKey {
  uint8_t index;
  uint8_t column;
  uint8_t row;
};

constexpr uint8_t grey(uint8_t code) { return static_cast<uint8_t>(kGreyKey + code); }

// The hardware-mapped keyboard: every PC key that sits on the emulated matrix.
constexpr MatrixKey kHardwareKeys[] = {
    // Row 0: the digits.
    {0x0B, 0, 0}, {0x52, 0, 0}, {0x02, 1, 0}, {0x03, 2, 0}, {0x04, 3, 0},
    {0x05, 4, 0}, {0x06, 5, 0}, {0x07, 6, 0}, {0x08, 7, 0},
    // Row 1: 8 9 : ; , - . /
    {0x09, 0, 1}, {0x0A, 1, 1}, {0x29, 2, 1}, {0x56, 2, 1}, {0x27, 3, 1}, {0x33, 4, 1},
    {0x0C, 5, 1}, {0x4A, 5, 1}, {0x34, 6, 1}, {0x53, 6, 1}, {0x35, 7, 1}, {grey(0x35), 7, 1},
    // Row 2: @ A-G
    {0x28, 0, 2}, {0x1E, 1, 2}, {0x30, 2, 2}, {0x2E, 3, 2}, {0x20, 4, 2}, {grey(0x53), 4, 2},
    {0x12, 5, 2}, {0x49, 5, 2}, {0x21, 6, 2}, {0x51, 6, 2}, {0x22, 7, 2}, {0x4F, 7, 2},
    // Row 3: H-O
    {0x23, 0, 3}, {0x47, 0, 3}, {0x17, 1, 3}, {grey(0x52), 1, 3}, {0x24, 2, 3}, {0x25, 3, 3},
    {0x26, 4, 3}, {0x32, 5, 3}, {0x31, 6, 3}, {0x18, 7, 3},
    // Row 4: P-W
    {0x19, 0, 4}, {0x10, 1, 4}, {0x13, 2, 4}, {0x1F, 3, 4}, {0x14, 4, 4}, {0x16, 5, 4},
    {0x2F, 6, 4}, {0x11, 7, 4},
    // Row 5: X Y Z, the arrows, SPACE
    {0x2D, 0, 5}, {0x15, 1, 5}, {0x2C, 2, 5}, {0x48, 3, 5}, {grey(0x48), 3, 5},
    {0x50, 4, 5}, {grey(0x50), 4, 5}, {0x0E, 5, 5}, {0x4B, 5, 5}, {grey(0x4B), 5, 5},
    {0x4D, 6, 5}, {grey(0x4D), 6, 5}, {0x39, 7, 5},
    // Row 6: ENTER CLEAR BREAK
    {0x1C, 0, 6}, {grey(0x1C), 0, 6}, {grey(0x51), 0, 6}, {0x0F, 1, 6}, {grey(0x47), 1, 6},
    {0x01, 2, 6}, {grey(0x4F), 2, 6},
};

// PC keys that type a shifted emulated character. Only the first one held
// counts, as the emulated keyboard cannot show two shifted keys at once.
constexpr MatrixKey kShiftedKeys[] = {
    {0x0D, 5, 1},        // =  as SHIFT + minus
    {0x1A, 0, 1},        // [  as SHIFT + 8
    {0x1B, 1, 1},        // ]  as SHIFT + 9
    {0x2B, 3, 0},        // \  as SHIFT + 3
    {grey(0x49), 0, 2},  // PgUp as SHIFT + @
    {0x3A, 0, 0},        // Caps Lock as SHIFT + 0
    {0x45, 1, 6},        // Num Lock as SHIFT + CLEAR
    {0x37, 2, 1},        // keypad * as SHIFT + colon
    {0x4E, 3, 1},        // keypad + as SHIFT + semicolon
};

constexpr uint8_t kShiftKeys[] = {kScanLeftShift, kScanRightShift, kScanLeftAlt, static_cast<uint8_t>(kScanRightAlt)};

// Where each BIOS scan code $00-$53 sits on the simulated matrix.
struct BiosKeyPosition {
  uint8_t scan;
  uint8_t column;
  uint8_t row;
};

constexpr BiosKeyPosition kBiosKeyPositions[] = {
    {0x01, 2, 6}, {0x02, 1, 0}, {0x03, 2, 0}, {0x04, 3, 0}, {0x05, 4, 0}, {0x06, 5, 0}, {0x07, 6, 0},
    {0x08, 7, 0}, {0x09, 0, 1}, {0x0A, 1, 1}, {0x0B, 0, 0}, {0x0C, 5, 1}, {0x0D, 5, 1}, {0x0E, 5, 5},
    {0x0F, 6, 5}, {0x10, 1, 4}, {0x11, 7, 4}, {0x12, 5, 2}, {0x13, 2, 4}, {0x14, 4, 4}, {0x15, 1, 5},
    {0x16, 5, 4}, {0x17, 1, 3}, {0x18, 7, 3}, {0x19, 0, 4}, {0x1A, 4, 5}, {0x1B, 6, 5}, {0x1C, 0, 6},
    {0x1E, 1, 2}, {0x1F, 3, 4}, {0x20, 4, 2}, {0x21, 6, 2}, {0x22, 7, 2}, {0x23, 0, 3}, {0x24, 2, 3},
    {0x25, 3, 3}, {0x26, 4, 3}, {0x27, 3, 1}, {0x28, 0, 2}, {0x29, 2, 1}, {0x2B, 3, 0}, {0x2C, 2, 5},
    {0x2D, 0, 5}, {0x2E, 3, 2}, {0x2F, 6, 4}, {0x30, 2, 2}, {0x31, 6, 3}, {0x32, 5, 3}, {0x33, 4, 1},
    {0x34, 6, 1}, {0x35, 7, 1}, {0x37, 2, 1}, {0x39, 7, 5}, {0x47, 1, 6}, {0x48, 3, 5}, {0x49, 0, 2},
    {0x4A, 5, 1}, {0x4B, 5, 5}, {0x4C, 5, 0}, {0x4D, 6, 5}, {0x4E, 3, 1}, {0x4F, 2, 6}, {0x50, 4, 5},
    {0x51, 0, 6}, {0x52, 1, 3}, {0x53, 4, 2},
};

constexpr uint8_t kLastMatrixScan = 0x53;
constexpr int kMatrixScans = kLastMatrixScan + 1;

// scan_column: column + 1 (so $0151 + it addresses the rollover byte, and
// 0 means no position); scan_row_mask: the column byte with the key's row clear.
struct BiosMatrixTables {
  std::array<uint8_t, kMatrixScans> scan_column{};
  std::array<uint8_t, kMatrixScans> scan_row_mask{};
};

constexpr BiosMatrixTables make_bios_matrix_tables() {
  BiosMatrixTables tables;
  tables.scan_row_mask.fill(0xFF);
  for (const BiosKeyPosition& key : kBiosKeyPositions) {
    tables.scan_column[key.scan] = static_cast<uint8_t>(key.column + 1);
    tables.scan_row_mask[key.scan] = static_cast<uint8_t>(~(1 << key.row));
  }
  return tables;
}

constexpr BiosMatrixTables kBiosMatrix = make_bios_matrix_tables();

// The emulated keyboard's legends, Dragon row order (the Tandy's rows are the
// same keys, permuted when the column bytes are stored): what each key types
// alone and with SHIFT; 0 where a key types no printable character. Letters
// are looked up by their capital and keep the PC's shift state.
constexpr char kLegends[2][7][kColumns] = {
    {
        {'0', '1', '2', '3', '4', '5', '6', '7'},
        {'8', '9', ':', ';', ',', '-', '.', '/'},
        {'@', 'A', 'B', 'C', 'D', 'E', 'F', 'G'},
        {'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'},
        {'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W'},
        {'X', 'Y', 'Z', '^', 0, 0, 0, ' '},  // UP types the up arrow, $5E
        {0, 0, 0, 0, 0, 0, 0, 0},
    },
    {
        {0, '!', '"', '#', '$', '%', '&', '\''},
        {'(', ')', '*', '+', '<', '=', '>', '?'},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, '_', '[', 0, ']', 0},  // SHIFT with UP, DOWN and RIGHT
        {0, '\\', 0, 0, 0, 0, 0, 0},     // SHIFT with CLEAR
    },
};

// How a typed character sets SHIFT on the simulated matrix.
enum class ShiftNeed : uint8_t { FollowPc, Unshifted, Shifted };

struct CharacterKey {
  uint8_t column;  // column + 1; 0: the machine has no key for the character
  uint8_t row;
  ShiftNeed shift;
};

constexpr uint8_t kFirstPrintable = 0x20, kLastPrintable = 0x7E;

struct CharacterKeys {
  std::array<CharacterKey, 128> by_character{};
};

constexpr CharacterKeys make_character_keys() {
  CharacterKeys keys;
  for (int shifted = 0; shifted < 2; ++shifted)
    for (uint8_t row = 0; row < 7; ++row)
      for (uint8_t column = 0; column < kColumns; ++column) {
        const char legend = kLegends[shifted][row][column];
        if (legend == 0) continue;
        const bool letter = legend >= 'A' && legend <= 'Z';
        const ShiftNeed need = letter ? ShiftNeed::FollowPc : shifted ? ShiftNeed::Shifted : ShiftNeed::Unshifted;
        const CharacterKey key{static_cast<uint8_t>(column + 1), row, need};
        keys.by_character[static_cast<uint8_t>(legend)] = key;
        if (letter) keys.by_character[static_cast<uint8_t>(legend + ('a' - 'A'))] = key;
      }
  return keys;
}

constexpr CharacterKeys kCharacterKeys = make_character_keys();
static_assert(kCharacterKeys.by_character['('].column == 1 && kCharacterKeys.by_character['('].row == 1 &&
              kCharacterKeys.by_character['('].shift == ShiftNeed::Shifted);
static_assert(kCharacterKeys.by_character['@'].column == 1 && kCharacterKeys.by_character['@'].row == 2);
static_assert(kCharacterKeys.by_character['{'].column == 0 && kCharacterKeys.by_character['~'].column == 0);

// Extended keys that the BIOS reader turns into the emulated machine's codes.
struct ExtendedKeyCode {
  uint8_t scan;
  uint8_t code;
};

constexpr uint8_t kCodeBreak = 0x03;
constexpr uint8_t kCharEsc = 0x1B;

constexpr ExtendedKeyCode kReaderKeys[] = {
    {0x43, 0x85},  // F9: reset
    {0x44, 0x86},  // F10: exit
    {0x70, 0x8B},  // Alt F9: cold reboot
    {0x47, 0x0C},  // Home: CLEAR
    {0x48, 0x5E},  // Up: the up arrow
    {0x49, 0x13},  // PgUp
    {0x4B, 0x08},  // Left
    {0x4D, 0x09},  // Right
    {0x4F, 0x03},  // End: BREAK
    {0x50, 0x0A},  // Down
    {0x51, 0x0D},  // PgDn: ENTER
    {0x52, 0x69},  // Ins
    {0x53, 0x64},  // Del
};

bool translate_extended(uint8_t scan, uint8_t& code) {
  for (const ExtendedKeyCode& key : kReaderKeys) {
    if (key.scan == scan) {
      code = key.code;
      return true;
    }
  }
  return false;
}

// The Tandy keyboard has the same keys on other rows: Dragon rows 2-5 are
// its rows 0-3 and Dragon rows 0-1 its rows 4-5.
uint8_t coco_row_order(uint8_t column_byte) {
  return static_cast<uint8_t>(((column_byte >> 2) & 0x0F) | ((column_byte << 4) & 0x30) | (column_byte & 0xC0));
}

void store_column_bytes(const std::array<uint8_t, kColumns>& columns) {
  const bool coco_rows = machine_profile().coco_keyboard_rows;
  for (int column = 0; column < kColumns; ++column)
    image()[kColumnBytes + column] = coco_rows ? coco_row_order(columns[column]) : columns[column];
}

void press_position(std::array<uint8_t, kColumns>& held, uint8_t column, uint8_t row) {
  held[column] |= static_cast<uint8_t>(1 << row);
}

bool apply_first_shifted_key(std::array<uint8_t, kColumns>& held) {
  for (const MatrixKey& key : kShiftedKeys) {
    if (!key_down(key.index)) continue;
    press_position(held, key.column, key.row);
    return true;
  }
  return false;
}

bool shift_key_down() {
  for (uint8_t index : kShiftKeys)
    if (key_down(index)) return true;
  return false;
}

// A function-key command is not run here (the keyboard may be inside an
// emulated instruction): its code is kept for the caller and the key reads as 0.
uint8_t bios_key_code(uint16_t key_word) {
  const uint8_t character = static_cast<uint8_t>(key_word & 0xFF);
  const uint8_t scan = static_cast<uint8_t>(key_word >> 8);
  if (character != 0) return character == kCharEsc ? kCodeBreak : character;
  uint8_t code = 0;
  if (translate_extended(scan, code)) return code;
  if (!is_command_code(scan)) return scan;
  keyboard.command_code = scan;
  return 0;
}

void put_hook_back_in_hardware_mode() {
  if (options.keyboard_mode == kHardwareMappedKeyboard) install_key_hook();
}

// The rollover table shows the key just read as the only key held.
void mark_rollover_key(uint8_t scan) {
  if (scan <= kLastMatrixScan)
    mem_write(static_cast<uint16_t>(kRolloverSummary + kBiosMatrix.scan_column[scan]), kBiosMatrix.scan_row_mask[scan]);
}

void summarise_rollover_table() {
  uint8_t summary = 0xFF;
  for (int column = 0; column < kColumns; ++column) summary &= image()[kRolloverTable + column];
  mem_write(kRolloverSummary, summary);
  keyboard.shift_snapshot = bios_shift_state() & kShiftingBiosFlags;
  if (keyboard.shift_snapshot != 0) mem_write(kRolloverSummary, image()[kRolloverSummary] & static_cast<uint8_t>(~kShiftRowBit));
}

// The key goes on to the ROM's keyboard poll routine translated as the BIOS
// reader translates it: a cursor key left as its scan code would reach the
// ROM as a letter (Up, $48, as H).
//
// A printable character is placed on the key that types it on the emulated
// machine, with the SHIFT it needs there (typed "(" is SHIFT + 8, not the PC's
// Shift + 9); a character the machine cannot type is dropped. Keys without a
// printable character (Enter, Esc, the arrows, Ctrl combinations) keep their
// PC position.
ShiftNeed take_bios_key_into_matrix(std::array<uint8_t, kColumns>& columns) {
  const uint16_t key_word = bios_read_key();
  keyboard.pending_key = bios_key_code(key_word);
  if (keyboard.pending_key != 0) {
    keyboard.key_unchecked = true;
    keyboard.key_waiting = true;
  }
  const uint8_t character = static_cast<uint8_t>(key_word & 0xFF);
  if (character >= kFirstPrintable && character <= kLastPrintable) {
    const CharacterKey key = kCharacterKeys.by_character[character];
    if (key.column == 0) return ShiftNeed::Unshifted;  // dropped whole, SHIFT too
    columns[key.column - 1] &= static_cast<uint8_t>(~(1 << key.row));
    return key.shift;
  }
  const uint8_t scan = static_cast<uint8_t>(key_word >> 8);
  if (scan > kLastMatrixScan || kBiosMatrix.scan_column[scan] == 0) return ShiftNeed::FollowPc;
  columns[kBiosMatrix.scan_column[scan] - 1] &= kBiosMatrix.scan_row_mask[scan];
  return ShiftNeed::FollowPc;
}

// Letters typed on the PC arrive with their case swapped, as the ROM expects
// capitals from unshifted keys, unless the program has asked for lower case
// by storing 0 at $0149 since the last key.
uint8_t apply_case_rule(uint8_t key) {
  if (key >= 'a' && key <= 'z' && bus.case_flag != 0) return static_cast<uint8_t>(key - 0x20);
  if (key >= 'A' && key <= 'Z') return static_cast<uint8_t>(key + 0x20);
  return key;
}

bool ctrl_held() {
  if (key_hook_active) return key_down(kScanLeftCtrl) || key_down(kScanRightCtrl);
  return (bios_shift_state() & kShiftCtrl) != 0;
}

// Waits for one BIOS key and keeps the ROM's rollover table and case byte as
// its own keyboard routine would.
uint16_t read_bios_key_word(bool keep_hook_out) {
  if (key_hook_active) remove_key_hook();
  for (int column = 0; column < kColumns; ++column) mem_write(static_cast<uint16_t>(kRolloverTable + column), 0xFF);
  const uint16_t key_word = bios_read_key();
  mark_rollover_key(static_cast<uint8_t>(key_word >> 8));
  summarise_rollover_table();
  image()[kCaseFlagAddress] = (bios_shift_state() & kShiftCapsLock) ? 0x00 : 0xFF;
  if (!keep_hook_out) put_hook_back_in_hardware_mode();
  return key_word;
}

}  // namespace

void key_interrupt() {
  ++keyboard.handler_events;
  const uint8_t byte = keyboard_read_port();
  if (byte == kPrefixByte) {
    keyboard.prefix_offset = kGreyKey;
    return;
  }
  const int index = (byte & ~kBreakBit) + keyboard.prefix_offset;
  keyboard.key_state[index] = (byte & kBreakBit) ? 0 : 1;
  keyboard.prefix_offset = 0;
}

// A second install would save the handler itself as the vector to put back,
// and the BIOS would never see a key again; it is refused.
void install_key_hook() {
  keyboard.key_hook_active = true;
  ++keyboard.handler_events;
  if (keyboard_get_vector() == key_interrupt) return;
  keyboard.saved_vector = keyboard_get_vector();
  keyboard_set_vector(key_interrupt);
}

void remove_key_hook() {
  keyboard.key_hook_active = false;
  if (keyboard_get_vector() != key_interrupt) return;
  keyboard_set_vector(keyboard.saved_vector);
}

bool key_down(int index) { return keyboard.key_state[index] != 0; }

void keyboard_field() {
  if (keyboard.fields_since_key_read == kKeyReadReleaseField) keyboard.matrix_hold_count = kMatrixReleased;
  if (keyboard.fields_since_key_read <= kKeyReadReleaseField) ++keyboard.fields_since_key_read;
}

bool is_command_code(uint8_t code) {
  for (uint8_t command : kCommandCodes)
    if (command == code) return true;
  return false;
}

uint8_t take_key_command() {
  const uint8_t code = keyboard.command_code;
  keyboard.command_code = 0;
  return code;
}

void build_hardware_matrix() {
  std::array<uint8_t, kColumns> held{};
  for (const MatrixKey& key : kHardwareKeys)
    if (key_down(key.index)) press_position(held, key.column, key.row);
  const bool shifted_key = apply_first_shifted_key(held);
  if (shifted_key || shift_key_down()) press_position(held, kShiftColumn, kShiftRow);
  std::array<uint8_t, kColumns> columns{};
  for (int column = 0; column < kColumns; ++column) columns[column] = static_cast<uint8_t>(~held[column]);
  store_column_bytes(columns);
}

uint8_t read_bios_key(bool keep_hook_out) { return bios_key_code(read_bios_key_word(keep_hook_out)); }

void refresh_bios_matrix() {
  std::array<uint8_t, kColumns> columns;
  columns.fill(0xFF);
  const ShiftNeed need = bios_key_buffered() ? take_bios_key_into_matrix(columns) : ShiftNeed::FollowPc;
  uint8_t any_key = 0xFF;
  for (uint8_t column : columns) any_key &= column;
  keyboard.shift_snapshot = bios_shift_state() & kShiftingBiosFlags;
  const bool shifted = need == ShiftNeed::FollowPc ? keyboard.shift_snapshot != 0 : need == ShiftNeed::Shifted;
  if (shifted) {
    any_key &= static_cast<uint8_t>(~kShiftRowBit);
    columns[kShiftColumn] &= static_cast<uint8_t>(~kShiftRowBit);
  }
  image()[kAnyKeyByte] = any_key;
  store_column_bytes(columns);
  put_hook_back_in_hardware_mode();
}

bool bios_shift_state_changed() {
  return ((bios_shift_state() & kShiftingBiosFlags) != 0) != (keyboard.shift_snapshot != 0);
}

// The BIOS matrix holds each key down for a few reads, then shows it released.
bool scan_bios_matrix() {
  keyboard.fields_since_key_read = 0;
  if (++keyboard.matrix_hold_count > 14) {
    keyboard.matrix_hold_count = 0;
    refresh_bios_matrix();
  } else if (image()[kAnyKeyByte] == 0xFF && (bios_key_buffered() || bios_shift_state_changed())) {
    keyboard.matrix_hold_count = 0;
    refresh_bios_matrix();
  }
  return keyboard.matrix_hold_count < 12;
}

void keyboard_trap() {
  if (!keyboard.key_waiting && !trace_on && bios_key_buffered()) {
    keyboard.key_unchecked = true;
    keyboard.key_waiting = true;
    keyboard.pending_key = bios_key_code(read_bios_key_word(false));
  }
  uint8_t key = 0;
  if (keyboard.key_waiting) {
    key = apply_case_rule(keyboard.pending_key);
    bus.case_flag = 1;
  }
  cpu.a = key;
  cpu.z = key == 0;
  cpu.n = key >> 7;
  cpu.v = 0;
  keyboard.key_waiting = false;
}

void wait_ctrl_release() {
  while (ctrl_held()) pc_poll();
}
