/*
 * Tests the emulated keyboard on both machine kinds. It covers the hardware-mapped matrix built
 * from held PC keys, the interrupt handler that records make and break codes, the BIOS reader that
 * translates keys and fills the rollover table, the ROM trap that hands a key over in A with its
 * flags, and the refresh of the BIOS matrix from a waiting key or a typed script. Each case first
 * resets the fixture's state with hold or renew, then acts. It then compares the eight column
 * bytes at kColumnBytes with bytes built by columns_of, where a 0 bit is a key down.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "hardware/keyboard_fixture.h"
#include "core/machine.h"
#include "core/main_loop.h"

namespace {

using Columns = std::map<int, uint8_t>;  // column bytes that are not $FF

// Expands a sparse map into all eight column bytes, with every unlisted column left at $FF (no key
// down). For example {{2, 0xFE}} gives FF FF FE FF FF FF FF FF. Keys must be 0-7, because the
// array index is unchecked.
std::array<uint8_t, 8> columns_of(const Columns& changed) {
  std::array<uint8_t, 8> all;
  all.fill(0xFF);
  for (const auto& [column, byte] : changed) all[column] = byte;
  return all;
}

// Reads the column bytes in column order from the bus address space, so a whole matrix can be
// compared with columns_of in one EXPECT_EQ.
std::array<uint8_t, 8> matrix() {
  std::array<uint8_t, 8> all;
  for (int column = 0; column < 8; ++column) all[column] = bus.address_space[kColumnBytes + column];
  return all;
}

// Offset added to the scan code of a key sent after an E0 prefix. Grey Up is key_state[128 + 0x48]
// while keypad 8 stays at 0x48, as the handler test below checks.
constexpr int kGrey = 128;
constexpr uint8_t kShiftColumnByte = 0xBF;  // column 7 with row 6 (SHIFT) down

class Keyboard : public KeyboardFixture {
 protected:

  // Replaces the whole keyboard state before marking the listed keys held, so no key from an
  // earlier case carries over. The value 1 is what the handler stores for a make code.
  static void hold(std::initializer_list<int> keys) {
    keyboard = KeyboardState{};
    for (int key : keys) keyboard.key_state[key] = 1;
  }
};

// keys are key_state indices (the scan code, plus kGrey for prefixed keys); columns lists only the
// bytes that differ from $FF.
struct MatrixCase {
  const char* what;
  std::initializer_list<int> keys;
  Columns columns;
};

// A held key clears the bit of its row in its column's byte: the 2 key at column 2, row 0 gives
// ~(1 << 0) = 0xFE. Keys the matrix shows as a combination also clear bit 6 of column 7 (0xBF).
// When = and [ are held together only = appears, and keys without a position leave every byte at
// $FF.
TEST_F(Keyboard, HardwareMatrixShowsTheKeysHeld) {
  const MatrixCase cases[] = {
      {"nothing", {}, {}},
      {"2", {0x03}, {{2, 0xFE}}},
      {"Shift and 2", {0x2A, 0x03}, {{2, 0xFE}, {7, kShiftColumnByte}}},
      {"right Shift and 2", {0x36, 0x03}, {{2, 0xFE}, {7, kShiftColumnByte}}},
      {"Alt and 2", {0x38, 0x03}, {{2, 0xFE}, {7, kShiftColumnByte}}},
      {"right Alt and 2", {kGrey + 0x38, 0x03}, {{2, 0xFE}, {7, kShiftColumnByte}}},
      {"= is SHIFT and minus", {0x0D}, {{5, 0xFD}, {7, kShiftColumnByte}}},
      {"= and [ together: only =", {0x0D, 0x1A}, {{5, 0xFD}, {7, kShiftColumnByte}}},
      {"[ alone is SHIFT and 8", {0x1A}, {{0, 0xFD}, {7, kShiftColumnByte}}},
      {"Caps Lock is SHIFT and 0", {0x3A}, {{0, 0xFE}, {7, kShiftColumnByte}}},
      {"Num Lock is SHIFT and CLEAR", {0x45}, {{1, 0xBF}, {7, kShiftColumnByte}}},
      {"A and S share no column", {0x1E, 0x1F}, {{1, 0xFB}, {3, 0xEF}}},
      {"E and keypad 9 share a position", {0x12, 0x49}, {{5, 0xFB}}},
      {"grey Up", {kGrey + 0x48}, {{3, 0xDF}}},
      {"keypad 8", {0x48}, {{3, 0xDF}}},
      {"grey Down and keypad 2", {kGrey + 0x50, 0x50}, {{4, 0xDF}}},
      {"grey Left, keypad 4, Backspace", {kGrey + 0x4B}, {{5, 0xDF}}},
      {"keypad 4", {0x4B}, {{5, 0xDF}}},
      {"grey Right", {kGrey + 0x4D}, {{6, 0xDF}}},
      {"keypad 6", {0x4D}, {{6, 0xDF}}},
      {"grey Home is CLEAR", {kGrey + 0x47}, {{1, 0xBF}}},
      {"keypad 7 is H", {0x47}, {{0, 0xF7}}},
      {"grey Ins is I", {kGrey + 0x52}, {{1, 0xF7}}},
      {"keypad 0 is 0", {0x52}, {{0, 0xFE}}},
      {"grey PgUp is SHIFT and @", {kGrey + 0x49}, {{0, 0xFB}, {7, kShiftColumnByte}}},
      {"keypad 9 is E", {0x49}, {{5, 0xFB}}},
      {"grey End and Esc are BREAK", {kGrey + 0x4F, 0x01}, {{2, 0xBF}}},
      {"keypad Enter and grey PgDn are ENTER", {kGrey + 0x1C, kGrey + 0x51}, {{0, 0xBF}}},
      {"keypad / is /", {kGrey + 0x35}, {{7, 0xFD}}},
      {"Space", {0x39}, {{7, 0xDF}}},
      {"F1, Ctrl, Scroll Lock, keypad 5 have no position", {0x3B, 0x1D, kGrey + 0x1D, 0x46, 0x4C}, {}},
  };
  // Each case rebuilds the matrix from scratch, and its description is printed with any mismatch.
  for (const MatrixCase& c : cases) {
    hold(c.keys);
    build_hardware_matrix();
    EXPECT_EQ(matrix(), columns_of(c.columns)) << c.what;
  }
}

// The architecture is set once before the loop, because hold resets only the keyboard state. The 1
// key is Dragon row 0 but shows as 0xEF, which is row 4 here, while SHIFT keeps row 6.
TEST_F(Keyboard, TandyMatrixHasTheSameKeysOnItsOwnRows) {
  bus.architecture = Architecture::TandyCoCo;
  const MatrixCase cases[] = {
      {"1 in row 4", {0x02}, {{1, 0xEF}}},
      {"A in row 0", {0x1E}, {{1, 0xFE}}},
      {"8 in row 5", {0x09}, {{0, 0xDF}}},
      {"X in row 3", {0x2D}, {{0, 0xF7}}},
      {"SHIFT stays in row 6", {0x2A}, {{7, kShiftColumnByte}}},
  };
  for (const MatrixCase& c : cases) {
    hold(c.keys);
    build_hardware_matrix();
    EXPECT_EQ(matrix(), columns_of(c.columns)) << c.what;
  }
}

// E0 marks only the next byte as grey: 0x48 lands at 128 + 0x48, and the 0x38 after it is plain
// Alt. A byte with bit 7 set releases its key, so 0x9E clears 0x1E and E0 C8 clears grey Up. None
// of these bytes reach the BIOS buffer or shift state.
TEST_F(Keyboard, HandlerRecordsMakesAndBreaksAndKeepsThemFromTheBios) {
  enter_hardware_mode();
  send({0x1E, 0xE0, 0x48, 0x38});
  EXPECT_EQ(keyboard.key_state[0x1E], 1);
  EXPECT_EQ(keyboard.key_state[kGrey + 0x48], 1);
  EXPECT_EQ(keyboard.key_state[0x48], 0);
  EXPECT_EQ(keyboard.key_state[0x38], 1) << "the prefix applies to one byte only";
  send({0x9E, 0xE0, 0xC8});
  EXPECT_EQ(keyboard.key_state[0x1E], 0);
  EXPECT_EQ(keyboard.key_state[kGrey + 0x48], 0);
  EXPECT_FALSE(bios_key_waiting());
  EXPECT_EQ(bios_shift_state(), 0) << "the BIOS never saw Alt";
}

// The second install must leave the saved vector alone. The first remove then restores the BIOS
// handler and a second remove changes nothing. Afterwards keys go to the BIOS again, so a make and
// break of A leaves a key waiting.
TEST_F(Keyboard, HandlerGoesInOnceAndComesOutToTheBios) {
  const KeyHandler bios_handler = keyboard_get_vector();
  install_key_hook();
  install_key_hook();  // a second install must not save the handler as the vector to restore
  EXPECT_EQ(keyboard_get_vector(), key_interrupt);
  remove_key_hook();
  EXPECT_EQ(keyboard_get_vector(), bios_handler);
  remove_key_hook();
  EXPECT_EQ(keyboard_get_vector(), bios_handler);
  send({0x1E, 0x9E});
  EXPECT_TRUE(bios_key_waiting());
}

// code is the value read_bios_key returns. The summary byte also carries SHIFT: with Shift held
// and a, it is 0xFB & 0xBF = 0xBB while column 7 of the table stays $FF.
struct BiosKeyCase {
  const char* what;
  std::initializer_list<uint8_t> scan_codes;
  uint8_t code;
  Columns rollover;  // $0152-$0159, the bytes that are not $FF
  uint8_t summary;   // $0151
};

// Cases cover plain keys, Ctrl letters and grey keys, each with a table position. Function keys
// give codes with no table position. Ctrl, Shift or Alt with a function key gives a code that
// names no command.
TEST_F(Keyboard, BiosReaderTranslatesKeysAndMarksTheRolloverTable) {
  const BiosKeyCase cases[] = {
      {"Enter", {0x1C, 0x9C}, 0x0D, {{0, 0xBF}}, 0xBF},
      {"a", {0x1E, 0x9E}, 0x61, {{1, 0xFB}}, 0xFB},
      {"Shift held with a", {0x2A, 0x1E}, 0x41, {{1, 0xFB}}, 0xBB},
      {"Esc", {0x01, 0x81}, 0x03, {{2, 0xBF}}, 0xBF},
      {"grey End", {0xE0, 0x4F, 0xE0, 0xCF}, 0x03, {{2, 0xBF}}, 0xBF},
      {"keypad End", {0x4F, 0xCF}, 0x03, {{2, 0xBF}}, 0xBF},
      {"F9", {0x43, 0xC3}, 0x85, {}, 0xFF},
      {"F10", {0x44, 0xC4}, 0x86, {}, 0xFF},
      {"Alt F9", {0x38, 0x43, 0xC3, 0xB8}, 0x8B, {}, 0xFF},
      {"Ctrl B", {0x1D, 0x30, 0xB0, 0x9D}, 0x02, {{2, 0xFB}}, 0xFB},
      {"Ctrl O", {0x1D, 0x18, 0x98, 0x9D}, 0x0F, {{7, 0xF7}}, 0xF7},
      {"Ctrl F9 is no command", {0x1D, 0x43, 0xC3, 0x9D}, 0x66, {}, 0xFF},
      {"Shift F2 is no command", {0x2A, 0x3C, 0xBC, 0xAA}, 0x55, {}, 0xFF},
      {"Ctrl F5 is no command", {0x1D, 0x3F, 0xBF, 0x9D}, 0x62, {}, 0xFF},
      {"Home", {0xE0, 0x47, 0xE0, 0xC7}, 0x0C, {{1, 0xBF}}, 0xBF},
      {"Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x5E, {{3, 0xDF}}, 0xDF},
      {"PgUp", {0xE0, 0x49, 0xE0, 0xC9}, 0x13, {{0, 0xFB}}, 0xFB},
      {"Left", {0xE0, 0x4B, 0xE0, 0xCB}, 0x08, {{5, 0xDF}}, 0xDF},
      {"Right", {0xE0, 0x4D, 0xE0, 0xCD}, 0x09, {{6, 0xDF}}, 0xDF},
      {"Down", {0xE0, 0x50, 0xE0, 0xD0}, 0x0A, {{4, 0xDF}}, 0xDF},
      {"PgDn", {0xE0, 0x51, 0xE0, 0xD1}, 0x0D, {{0, 0xBF}}, 0xBF},
      {"Ins", {0xE0, 0x52, 0xE0, 0xD2}, 0x69, {{1, 0xF7}}, 0xF7},
      {"Del", {0xE0, 0x53, 0xE0, 0xD3}, 0x64, {{4, 0xFB}}, 0xFB},
      {"grey / marks the / position", {0xE0, 0x35, 0xE0, 0xB5}, 0x2F, {{7, 0xFD}}, 0xFD},
  };
  // The nine bytes are zeroed before each key, so the expected $FF values prove the reader writes
  // the whole table and the summary. No case may leave the handler installed.
  for (const BiosKeyCase& c : cases) {
    renew();
    for (uint16_t addr = 0x0151; addr <= 0x0159; ++addr) ram(addr) = 0x00;
    send(c.scan_codes);
    EXPECT_EQ(read_bios_key(false), c.code) << c.what;
    std::array<uint8_t, 8> rollover;
    for (int column = 0; column < 8; ++column) rollover[column] = ram(static_cast<uint16_t>(0x0152 + column));
    EXPECT_EQ(rollover, columns_of(c.rollover)) << c.what;
    EXPECT_EQ(ram(0x0151), c.summary) << c.what;
    EXPECT_FALSE(key_hook_active) << c.what;
  }
}

// The keyboard hands a command's code to its caller, which carries it out.
TEST_F(Keyboard, BiosReaderReturnsFunctionKeyCommandsToItsCaller) {
  // The reader returns 0 and leaves the key in command_code. The joystick mode is unchanged
  // because carrying the command out is up to the caller.
  send({0x3E, 0xBE});  // F4: joystick analogue/digital
  EXPECT_EQ(read_bios_key(false), 0);
  EXPECT_EQ(keyboard.command_code, 0x3E);
  EXPECT_FALSE(joystick.joy_digital);
}

TEST_F(Keyboard, CapsLockAsksTheRomForCapitalsThroughItsOwnCaseByte) {
  bus.case_flag = 0x55;
  send({0x3A, 0xBA, 0x1E, 0x9E});  // Caps Lock on, then A
  EXPECT_EQ(read_bios_key(false), 0x41);
  EXPECT_EQ(ram(0x0149), 0x00);
  EXPECT_EQ(bus.case_flag, 0x55) << "a direct store, not an emulated write";
  EXPECT_EQ(keyboard.shift_snapshot, kShiftCapsLock);
  send({0x3A, 0xBA, 0x1E, 0x9E});  // Caps Lock off
  EXPECT_EQ(read_bios_key(false), 0x61);
  EXPECT_EQ(ram(0x0149), 0xFF);
}

// case_flag is stored into bus.case_flag after the keys are sent and just before the trap runs.
struct TrapCase {
  const char* what;
  std::initializer_list<uint8_t> scan_codes;
  uint8_t case_flag;  // before the key
  uint8_t a;
};

// With the flag at 0xFF an unshifted letter comes back as a capital and a shifted one in lower
// case. With the flag at 0x00 both come back in lower case. Digits pass through unchanged. The f
// (0x66) that the reader gives for Ctrl F9 arrives as 0x46. After every delivery the flag is 1, Z
// is clear, key_unchecked is set and key_waiting is cleared.
TEST_F(Keyboard, TrapDeliversLettersInTheRomsCase) {
  const TrapCase cases[] = {
      {"unshifted A arrives as a capital", {0x1E, 0x9E}, 0xFF, 0x41},
      {"shifted A arrives in lower case", {0x2A, 0x1E, 0x9E, 0xAA}, 0xFF, 0x61},
      {"after the program stored 0 at $0149", {0x1E, 0x9E}, 0x00, 0x61},
      {"shifted A after 0 at $0149", {0x2A, 0x1E, 0x9E, 0xAA}, 0x00, 0x61},
      {"Caps Lock A", {0x3A, 0xBA, 0x1E, 0x9E}, 0xFF, 0x61},
      {"digits are left alone", {0x03, 0x83}, 0xFF, 0x32},
      {"Ctrl F9 as a lower-case f, made a capital", {0x1D, 0x43, 0xC3, 0x9D}, 0xFF, 0x46},
  };
  for (const TrapCase& c : cases) {
    renew();
    send(c.scan_codes);
    bus.case_flag = c.case_flag;
    keyboard_trap();
    EXPECT_EQ(cpu.a, c.a) << c.what;
    EXPECT_EQ(cpu.z, 0) << c.what;
    EXPECT_EQ(bus.case_flag, 1) << c.what;
    EXPECT_TRUE(keyboard.key_unchecked) << c.what;
    EXPECT_FALSE(keyboard.key_waiting) << c.what;
  }
}

// Without a key, A is cleared, Z is set, N and V are cleared, and the case flag is expected to
// stay 0xFF.
TEST_F(Keyboard, TrapWithoutAKeyAnswersZero) {
  cpu.a = 0x55;
  cpu.v = 1;
  keyboard_trap();
  EXPECT_EQ(cpu.a, 0);
  EXPECT_EQ(cpu.z, 1);
  EXPECT_EQ(cpu.n, 0);
  EXPECT_EQ(cpu.v, 0);
  EXPECT_EQ(bus.case_flag, 0xFF) << "no key, no change of case";
}

// Codes for the main loop have bit 7 set, so F9's 0x85 sets N. key_unchecked stays set so the main
// loop still sees the code.
TEST_F(Keyboard, TrapDeliversTheMainLoopsCodesWithTheirTopBit) {
  send({0x43, 0xC3});  // F9
  keyboard_trap();
  EXPECT_EQ(cpu.a, 0x85);
  EXPECT_EQ(cpu.n, 1);
  EXPECT_EQ(cpu.z, 0);
  EXPECT_TRUE(keyboard.key_unchecked) << "the main loop still has to reset";
}

// A key the main loop has already taken (0x62, b) is delivered first, as the capital 0x42. The A
// sent afterwards stays in the BIOS buffer.
TEST_F(Keyboard, TrapDeliversAKeyAlreadyTakenByTheMainLoopFirst) {
  keyboard.pending_key = 0x62;
  keyboard.key_waiting = true;
  send({0x1E, 0x9E});
  keyboard_trap();
  EXPECT_EQ(cpu.a, 0x42);
  EXPECT_TRUE(bios_key_waiting()) << "the next key waits for the next call";
}

// While tracing, the trap answers 0 and leaves the waiting key in the buffer.
TEST_F(Keyboard, TrapReadsNoNewKeyWhileTracing) {
  trace_on = true;
  send({0x1E, 0x9E});
  keyboard_trap();
  EXPECT_EQ(cpu.a, 0);
  EXPECT_TRUE(bios_key_waiting());
}

// any_key is the RAM byte at kAnyKeyByte. key_waiting and key_unchecked are expected set exactly
// when pending_key is nonzero.
struct RefreshCase {
  const char* what;
  Architecture machine;
  std::initializer_list<uint8_t> scan_codes;
  Columns columns;
  uint8_t any_key;
  uint8_t pending_key;
};

// any_key is the AND of the column bytes: Shift with A gives 0xFB & 0xBF = 0xBB. For the Tandy 1
// the matrix byte is 0xEF (row 4) while any_key is 0xFE. Function keys set no column and leave
// only their code pending.
TEST_F(Keyboard, BiosMatrixHoldsTheWaitingKey) {
  const RefreshCase cases[] = {
      {"no key", Architecture::Dragon32, {}, {}, 0xFF, 0},
      {"A", Architecture::Dragon32, {0x1E, 0x9E}, {{1, 0xFB}}, 0xFB, 0x61},
      {"1 on a Tandy is in row 4", Architecture::TandyCoCo, {0x02, 0x82}, {{1, 0xEF}}, 0xFE, 0x31},
      {"Shift held with A", Architecture::Dragon32, {0x2A, 0x1E}, {{1, 0xFB}, {7, 0xBF}}, 0xBB, 0x41},
      {"Shift alone", Architecture::Dragon32, {0x2A}, {{7, 0xBF}}, 0xBF, 0},
      {"Esc goes on as BREAK", Architecture::Dragon32, {0x01, 0x81}, {{2, 0xBF}}, 0xBF, 0x03},
      {"F9 is the reset code", Architecture::Dragon32, {0x43, 0xC3}, {}, 0xFF, 0x85},
      {"Alt F9 is the cold reboot code", Architecture::Dragon32, {0x38, 0x43, 0xC3, 0xB8}, {}, 0xFF, 0x8B},
      {"grey Up goes on as the up arrow, not as H", Architecture::Dragon32, {0xE0, 0x48, 0xE0, 0xC8}, {{3, 0xDF}}, 0xDF, 0x5E},
      {"Ctrl F9 goes on as its scan code", Architecture::Dragon32, {0x1D, 0x43, 0xC3, 0x9D}, {}, 0xFF, 0x66},
  };
  for (const RefreshCase& c : cases) {
    renew();
    bus.architecture = c.machine;
    send(c.scan_codes);
    refresh_bios_matrix();
    EXPECT_EQ(matrix(), columns_of(c.columns)) << c.what;
    EXPECT_EQ(ram(kAnyKeyByte), c.any_key) << c.what;
    EXPECT_EQ(keyboard.pending_key, c.pending_key) << c.what;
    EXPECT_EQ(keyboard.key_waiting, c.pending_key != 0) << c.what;
    EXPECT_EQ(keyboard.key_unchecked, c.pending_key != 0) << c.what;
  }
}

// A typed character and the key of the emulated keyboard that types it
// (Dragon row order), with or without SHIFT.
struct TypedCase {
  std::string typed;  // a key script
  int column, row;    // -1: the machine has no such key and nothing is pressed
  bool shift;
};

// The Tandy keyboard has the Dragon's keys with rows 2-5 as its rows 0-3 and rows 0-1 as 4-5.
int tandy_row(int dragon_row) { return dragon_row >= 2 && dragon_row <= 5 ? dragon_row - 2 : dragon_row < 2 ? dragon_row + 4 : dragon_row; }

// The digits and letters, in the matrix's key order: 0-9 from column 0 of
// row 0, @ and A-Z from column 0 of row 2; a capital needs SHIFT.
std::vector<TypedCase> digit_and_letter_cases() {
  const std::string key_order = "0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<TypedCase> cases;
  for (size_t i = 0; i < key_order.size(); ++i) {
    // Digits are keys 0-9. From @ on, the index skips to 16, which is column 0 of row 2: @ is key
    // 16 and Z is key 42, that is column 2 of row 5.
    const int key = static_cast<int>(i < 10 ? i : i - 10 + 16);
    const char c = key_order[i];
    const bool letter = std::isupper(static_cast<unsigned char>(c)) != 0;
    // A letter gives two cases: the capital with SHIFT and the lower-case letter on the same key
    // without it.
    cases.push_back({std::string(1, c), key % 8, key / 8, letter});
    if (letter) cases.push_back({std::string(1, static_cast<char>(std::tolower(c))), key % 8, key / 8, false});
  }
  return cases;
}

TEST_F(Keyboard, BiosMatrixPlacesATypedCharacterOnTheKeyThatTypesIt) {
  std::vector<TypedCase> cases = {
      {"!", 1, 0, true},   {"\"", 2, 0, true},  {"#", 3, 0, true},   {"$", 4, 0, true},   {"%", 5, 0, true},
      {"&", 6, 0, true},   {"'", 7, 0, true},   {"(", 0, 1, true},   {")", 1, 1, true},   {":", 2, 1, false},
      {"*", 2, 1, true},   {";", 3, 1, false},  {"+", 3, 1, true},   {",", 4, 1, false},  {"<", 4, 1, true},
      {"-", 5, 1, false},  {"=", 5, 1, true},   {".", 6, 1, false},  {">", 6, 1, true},   {"/", 7, 1, false},
      {"?", 7, 1, true},   {"^", 3, 5, false},  {"_", 3, 5, true},   {"[", 4, 5, true},   {"]", 6, 5, true},
      {"\\", 1, 6, true}, {" ", 7, 5, false},
      {"~", -1, 0, false}, {"|", -1, 0, false}, {"`", -1, 0, false},
  };
  const std::vector<TypedCase> digits_and_letters = digit_and_letter_cases();
  cases.insert(cases.end(), digits_and_letters.begin(), digits_and_letters.end());
  // Every character is checked on both machines, and the architecture is set after renew in each
  // case.
  for (const Architecture machine_kind : {Architecture::Dragon32, Architecture::TandyCoCo}) {
    for (const TypedCase& c : cases) {
      SCOPED_TRACE(c.typed + (machine_kind == Architecture::TandyCoCo ? " on the Tandy" : " on the Dragon"));
      renew();
      bus.architecture = machine_kind;
      start_script(c.typed.c_str());
      refresh_bios_matrix();
      const bool tandy = machine_kind == Architecture::TandyCoCo;
      Columns expected;
      // The row bit is cleared in the character's column. For example : (column 2, row 1) gives
      // 0xFD on the Dragon, and on the Tandy row 1 becomes row 5, giving 0xDF. Characters with
      // column -1 expect no column byte.
      if (c.column >= 0) expected[c.column] = static_cast<uint8_t>(~(1 << (tandy ? tandy_row(c.row) : c.row)));
      // SHIFT is ANDed into column 7 so that it combines with a key already there: ? at column 7,
      // row 1 gives 0xFD & 0xBF = 0xBD.
      if (c.shift) expected[7] = static_cast<uint8_t>(expected.count(7) ? expected[7] & 0xBF : 0xBF);
      EXPECT_EQ(matrix(), columns_of(expected));
      // Bit 6 of the any-key byte must be clear exactly when the character needs SHIFT.
      EXPECT_EQ((ram(kAnyKeyByte) & 0x40) == 0, c.shift) << "SHIFT in the any-key byte";
    }
  }
}

// A command read inside an emulated routine runs when the instruction is done.
TEST_F(Keyboard, BiosMatrixLeavesFunctionKeyCommandsToTheMainLoop) {
  // The refresh reads F4 but neither carries it out nor leaves a key pending. main_loop_pass then
  // switches the joystick mode and clears command_code.
  send({0x3E, 0xBE});  // F4
  refresh_bios_matrix();
  EXPECT_FALSE(joystick.joy_digital);
  EXPECT_EQ(keyboard.pending_key, 0);
  EXPECT_FALSE(keyboard.key_waiting);
  main_loop_pass();
  EXPECT_TRUE(joystick.joy_digital);
  EXPECT_EQ(keyboard.command_code, 0);
}

// A program that scans the matrix itself sees the BIOS key through $FF00.
TEST_F(Keyboard, ProgramScanningTheMatrixSeesTheBiosKey) {
  bus.architecture = Architecture::TandyCoCo;
  // Bit 2 of each PIA control register selects the data register, so $FF00 and $FF02 act as row
  // input and column strobe.
  ram(0xFF01) = 0x04;  // data registers selected
  ram(0xFF03) = 0x04;
  ram(0xFF1F) = 0xFF;  // no fire button
  ram(kJoystickCopy) = 0;
  keyboard.matrix_hold_count = 0;
  ram(kAnyKeyByte) = 0xFF;
  send({0x02, 0x82});  // the 1 key
  // Strobing column 1 with 0xFD shows the 1 key's row 4 as 0x6F in the low seven bits. Column 0
  // holds no key and reads 0x7F. Bit 7 is masked off in both reads.
  ram(0xFF02) = 0xFD;  // strobe column 1
  EXPECT_EQ(io_read(0xFF00) & 0x7F, 0x6F) << "row 4 down";
  ram(0xFF02) = 0xFE;  // column 0
  EXPECT_EQ(io_read(0xFF00) & 0x7F, 0x7F);
}

// Passes if both calls return, first in BIOS mode and then in hardware mode with a key other than
// Ctrl held.
TEST_F(Keyboard, WaitCtrlReleaseReturnsAtOnceWithNoCtrlHeld) {
  wait_ctrl_release();
  enter_hardware_mode();
  keyboard.key_state[0x1E] = 1;
  wait_ctrl_release();
  SUCCEED();
}

// After the {Ctrl+B} script, Ctrl is still held: in the BIOS shift state in BIOS mode, or as
// key_state[0x1D] in hardware mode. The wait must return only once it has been released.
TEST_F(Keyboard, WaitCtrlReleaseWaitsForTheKeyboardsCtrl) {
  start_script("{Ctrl+B}");
  ASSERT_NE(bios_shift_state() & kShiftCtrl, 0);
  wait_ctrl_release();
  EXPECT_EQ(bios_shift_state() & kShiftCtrl, 0);
  enter_hardware_mode();
  start_script("{Ctrl+B}");
  ASSERT_EQ(keyboard.key_state[0x1D], 1);
  wait_ctrl_release();
  EXPECT_EQ(keyboard.key_state[0x1D], 0);
}

// poll_fields = 25 makes this pass read command keys. Ctrl F1 switches to hardware mode and
// installs the handler in the same pass, so the next make code lands in key_state rather than the
// BIOS buffer.
TEST_F(Keyboard, CtrlF1InBiosModePutsTheHandlerInAtTheEndOfTheSamePass) {
  send({0x1D, 0x3B, 0xBB, 0x9D});
  loop.poll_fields = 25;  // the main loop asks the BIOS for command keys on this pass
  main_loop_pass();
  EXPECT_EQ(options.keyboard_mode, kHardwareMappedKeyboard);
  EXPECT_TRUE(key_hook_active);
  EXPECT_EQ(keyboard_get_vector(), key_interrupt);
  send({0x1E});
  EXPECT_EQ(keyboard.key_state[0x1E], 1);
  EXPECT_FALSE(bios_key_waiting());
}

// A monitor read (true) returns the key from the BIOS in hardware mode without reinstalling the
// handler.
TEST_F(Keyboard, MonitorReadKeepsTheHandlerOut) {
  enter_hardware_mode();
  remove_key_hook();
  key_hook_active = false;
  send({0x1E, 0x9E});
  enter_hardware_mode();
  EXPECT_EQ(read_bios_key(true), 0x61);
  EXPECT_FALSE(key_hook_active);
  EXPECT_NE(keyboard_get_vector(), key_interrupt);
}

// A refresh in hardware mode reinstalls the handler even though it was never installed in this
// test.
TEST_F(Keyboard, BiosMatrixRefreshPutsTheHandlerBackInHardwareMode) {
  options.keyboard_mode = kHardwareMappedKeyboard;
  refresh_bios_matrix();
  EXPECT_TRUE(key_hook_active);
  EXPECT_EQ(keyboard_get_vector(), key_interrupt);
}

}  // namespace
