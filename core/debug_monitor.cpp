#include "core/debug_monitor.h"

#include <cctype>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/cpu_decode.h"
#include "core/cpu_trace_hooks.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "core/trace_display.h"
#include "hardware/keyboard.h"
#include "platform/console.h"
#include "core/machine.h"
#include "ui/function_keys.h"

namespace {

constexpr uint16_t kNoAddress = 0xFFFF;  // by convention only: an instruction at $FFFF would stop
// Fill and deposit stay below the vector area, which has no storage of its own.
constexpr uint32_t kLastEditableAddress = 0xFFEF;
constexpr uint32_t kLastAddress = 0xFFFF;
constexpr uint32_t kLastByte = 0xFF;
constexpr uint32_t kLastWord = 0xFFFF;
constexpr int kDumpLines = 8;
constexpr int kDumpBytesPerLine = 8;
// Long enough for any value the monitor takes; a longer entry is refused
// rather than cut short into another number.
constexpr int kMaxEntryLength = 8;

// A function-key command typed to the monitor is carried out at once and reads as no key.
uint8_t read_key() {
  const uint8_t code = read_bios_key(true);
  if (keyboard.command_code) run_command(take_key_command());
  return code;
}

void press_key_prompt() { console_print("\r\n<Press Key>"); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// Reads a line and takes it as a hexadecimal number no greater than limit. An
// empty line, anything but hexadecimal digits, a line too long for the entry
// or a number above limit is refused: returns false and leaves value alone.
bool read_hex_entry(uint32_t limit, uint32_t& value) {
  char line[kMaxEntryLength + 2];
  const int length = console_read_line(line, kMaxEntryLength + 1);
  // The line input does not echo Enter; what follows starts on a line of its own.
  console_print("\r\n");
  if (length == 0 || length > kMaxEntryLength) return false;
  uint32_t number = 0;  // eight digits at most, so it cannot overflow
  for (int i = 0; i < length; ++i) {
    const int digit = hex_digit(line[i]);
    if (digit < 0) return false;
    number = number * 16 + static_cast<uint32_t>(digit);
  }
  if (number > limit) return false;
  value = number;
  return true;
}

// ---- Commands. Each returns true when the monitor takes another key. ----

void put_key_hook_back() {
  wait_ctrl_release();
  if (options.keyboard_mode == kHardwareMappedKeyboard) install_key_hook();
}

bool continue_traced() {
  loop.monitor_requested = false;
  put_key_hook_back();
  return false;
}

bool run_past() {
  loop.monitor_requested = false;
  loop.run_past_addr = decode_state.next_pc;
  return false;
}

bool run_to_return() {
  loop.monitor_requested = false;
  loop.return_breakpoint = decode_state.return_addr;
  return false;
}

bool trace_off() {
  loop.monitor_requested = false;
  trace_on = false;
  put_key_hook_back();
  close_trace_window();
  return false;
}

void dump_from(uint16_t monitor_addr) {
  console_clear_window();
  for (int line = 0; line < kDumpLines; ++line) {
    console_print("%04X:", monitor_addr);
    for (int column = 0; column < kDumpBytesPerLine; ++column) {
      console_print(" %02X", mem_read(monitor_addr));
      monitor_addr = static_cast<uint16_t>(monitor_addr + 1);
    }
    console_print("\r\n");
  }
}

bool dump() {
  console_clear_window();
  console_print("Dump Address: ");
  uint32_t monitor_addr;
  if (read_hex_entry(kLastAddress, monitor_addr)) {
    dump_from(static_cast<uint16_t>(monitor_addr));
  } else {
    press_key_prompt();
  }
  return true;
}

void fill_entries() {
  uint32_t monitor_addr, monitor_end, monitor_value;
  console_print("Fill start (0-FFEF): ");
  if (!read_hex_entry(kLastEditableAddress, monitor_addr)) return;
  console_print("Fill end (%04X-FFEF): ", monitor_addr + 1);
  if (!read_hex_entry(kLastEditableAddress, monitor_end) || monitor_end <= monitor_addr) return;
  console_print("\r\nFill value (0-FF): ");
  if (!read_hex_entry(kLastByte, monitor_value)) return;
  for (uint32_t addr = monitor_addr; addr <= monitor_end; ++addr) {
    mem_write(static_cast<uint16_t>(addr), static_cast<uint8_t>(monitor_value));
  }
}

void deposit_entries() {
  uint32_t monitor_addr, monitor_value;
  console_print("Deposit Address (0-FFEF): ");
  if (!read_hex_entry(kLastEditableAddress, monitor_addr)) return;
  const uint16_t addr = static_cast<uint16_t>(monitor_addr);
  console_print("\r\nCurrent value: %02X", mem_read(addr));
  console_print("\r\nNew value (0-FF): ");
  if (read_hex_entry(kLastByte, monitor_value)) mem_write(addr, static_cast<uint8_t>(monitor_value));
}

struct RegisterKey {
  char letter;
  uint8_t selector;
};
constexpr RegisterKey kRegisterKeys[] = {
    {'A', SEL_A}, {'B', SEL_B}, {'C', SEL_CC}, {'D', SEL_D}, {'G', SEL_DP},
    {'P', SEL_PC}, {'S', SEL_S}, {'U', SEL_U}, {'X', SEL_X}, {'Y', SEL_Y},
};

uint8_t register_for_key(uint8_t key) {
  const char letter = static_cast<char>(std::toupper(key));
  for (const RegisterKey& entry : kRegisterKeys) {
    if (entry.letter == letter) return entry.selector;
  }
  return SEL_NONE;
}

// Reads and writes the register through the decoder's operand access, so CC
// goes through cc_pack and cc_unpack like every other whole-byte access. The
// decode fields it sets are free between instructions; the next decode sets them again.
void edit_register(uint8_t selector) {
  DecodeState& ds = decode_state;
  ds.selector = selector;
  select_operand();
  console_print("\r\nCurrent ");
  print_register_name();
  uint32_t monitor_value;
  if (ds.is_wide) {
    console_print(" value: %04X\r\nNew value (0-FFFF): ", *ds.reg16);
    if (read_hex_entry(kLastWord, monitor_value)) *ds.reg16 = static_cast<uint16_t>(monitor_value);
    return;
  }
  operand_read();
  console_print(" value: %02X\r\nNew value (0-FF): ", ds.value8);
  if (!read_hex_entry(kLastByte, monitor_value)) return;
  ds.value8 = static_cast<uint8_t>(monitor_value);
  operand_write();
}

void register_entries() {
  console_print("Press A,B,D,X,Y,U,S,P,C or G:");
  const uint8_t selector = register_for_key(read_key());
  console_print("\r\n");
  if (selector != SEL_NONE) edit_register(selector);
}

void breakpoint_entry() {
  console_print("Breakpoint Address: ");
  uint32_t address;
  if (read_hex_entry(kLastAddress, address)) loop.breakpoint_addr = static_cast<uint16_t>(address);
}

// The commands that ask for entries in the cleared window and end on "<Press Key>".
template <void (*entries)()>
bool entry_command() {
  console_clear_window();
  entries();
  press_key_prompt();
  return true;
}

struct MonitorKey {
  uint8_t key;
  bool (*run)();
};
// Every other key, 0 included, steps one instruction.
constexpr MonitorKey kMonitorKeys[] = {
    {2, continue_traced},                    // Ctrl+B
    {3, run_past},                           // Ctrl+C, Esc, End
    {4, dump},                               // Ctrl+D
    {6, entry_command<fill_entries>},        // Ctrl+F
    {15, trace_off},                         // Ctrl+O
    {16, entry_command<deposit_entries>},    // Ctrl+P
    {18, entry_command<register_entries>},   // Ctrl+R
    {19, entry_command<breakpoint_entry>},   // Ctrl+S, PgUp
    {24, run_to_return},                     // Ctrl+X
};

bool run_monitor_key(uint8_t key) {
  for (const MonitorKey& entry : kMonitorKeys) {
    if (entry.key == key) return entry.run();
  }
  return false;
}

}  // namespace

void monitor_commands() {
  loop.return_breakpoint = kNoAddress;
  loop.run_past_addr = kNoAddress;
  // A reset or a trace key that the loop read between two instructions may
  // have switched tracing off under the monitor; with no trace window to
  // work in, the monitor stands down and the program runs on.
  if (!trace_on) {
    loop.monitor_requested = false;
    return;
  }
  while (run_monitor_key(read_key())) {}
}
