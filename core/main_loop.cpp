#include "core/main_loop.h"

#include <array>
#include <iterator>
#include <utility>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_operation_templates.h"
#include "core/cpu_operations.h"
#include "core/cpu_rows.h"
#include "core/cpu_state.h"
#include "core/debug_monitor.h"
#include "core/fatal_error.h"
#include "core/machine_config.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "core/trace_display.h"
#include "hardware/io_page.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/sound.h"
#include "hardware/video_display.h"
#include "media/virtual_cassette.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "ui/function_keys.h"
#include "core/machine.h"


namespace {

constexpr uint8_t kRtsOpcode = 0x39;
constexpr uint16_t kCassetteWriteReturnY = 0xBE69;
constexpr uint32_t kBiosPollFields = 25;
constexpr uint16_t kNoStopAddress = 0xFFFF;

// Codes read_bios_key gives for the loop's own keys.
constexpr uint8_t kKeyReset = 0x85;      // F9
constexpr uint8_t kKeyExit = 0x86;       // F10
constexpr uint8_t kKeyColdReboot = 0x8B; // Alt-F9
constexpr uint8_t kKeyMonitor = 0x02;    // Ctrl-B
constexpr uint8_t kKeyTrace = 0x0F;      // Ctrl-O

void trap_keyboard() { keyboard_trap(); }

void trap_joystick() { joystick_update(kRomJoystickBytes); }

void trap_read_bit() {
  cassette_read_bit();
  cpu.b = static_cast<uint8_t>(bus.address_space[kCassettePeriodByte] - cpu.c);
}

void trap_read_byte() {
  cassette_read_byte();
  mem_write(kCassetteMotorByte, 0x00);
  cpu.c = 0;
  cpu.v = 0;
  cpu.z = 1;
  cpu.n = 1;
}

void trap_write_byte() {
  cassette_write_byte();
  cpu.y = kCassetteWriteReturnY;
  cpu.b = 0;
  cpu.c = 1;
}

void trap_close() { cassette_close(false); }

void trap_nothing() {}

// The intercepted ROM routines, in the order of the machine profile's trap addresses.
struct RomTrap {
  bool keyboard;  // applies only while the hardware keyboard handler is out
  void (*run)();
};

constexpr RomTrap kRomTraps[] = {
    {true, trap_keyboard},    {false, trap_joystick}, {false, trap_read_bit}, {false, trap_read_byte},
    {false, trap_write_byte}, {false, trap_close},    {false, trap_nothing},
};
static_assert(std::size(kRomTraps) == kRomTrapCount);

bool main_rom_mapped() {
  if (bus.map_type != 0) return false;
  if (machine_profile().rom_select) return bus.address_space[kPia1DataB] & kRomSelectBit;
  return true;
}

void apply_rom_traps() {
  const uint16_t pc = cpu.pc;
  const MachineProfile& profile = machine_profile();
  if (pc < profile.first_trap_pc || pc > profile.last_trap_pc || !main_rom_mapped()) return;
  for (int trap = 0; trap < kRomTrapCount; ++trap) {
    if (pc != profile.trap_pc[trap]) continue;
    if (kRomTraps[trap].keyboard && key_hook_active) return;
    kRomTraps[trap].run();
    decode_state.opcode = kRtsOpcode;
    return;
  }
}

// The trace shares the PC's text screen, so a graphics picture gives way to the text screen.
void show_text_screen() {
  if (display.shown_mode < 0) return;
  bus.address_space[kPia1DataB] &= 0x0F;
  display_init(true);
}

void stop_for_monitor() {
  loop.monitor_requested = true;
  trace_on = true;
  show_text_screen();
  select_trace_window();
}

bool stop_condition() {
  return cpu.pc == loop.breakpoint_addr || cpu.pc == loop.return_breakpoint || cpu.pc > loop.run_past_addr;
}

bool command_key_held() {
  for (int code = kScanF1; code <= kScanF10; ++code)
    if (keyboard.key_state[code]) return true;
  return keyboard.key_state[kScanLeftCtrl] || keyboard.key_state[kScanRightCtrl];
}

void poll_hardware_command_keys() {
  if (!command_key_held()) return;
  switch (poll_function_keys()) {
    case kPollExit: fatal_error("Break", true);
    case kPollReset: emulator_reset(); break;
    case kPollMonitor: enter_monitor(); break;
    case kPollTrace: toggle_trace(); break;
    default: break;
  }
}

void act_on_pending_key() {
  switch (keyboard.pending_key) {
    case kKeyReset:
      emulator_reset();
      keyboard.key_waiting = false;
      break;
    case kKeyExit: fatal_error("Break", true);
    case kKeyColdReboot:
      cold_reboot();
      keyboard.key_waiting = false;
      break;
    case kKeyMonitor: enter_monitor(); break;
    case kKeyTrace: toggle_trace(); break;
    default: break;  // left for the keyboard trap
  }
}

// A function-key command read from the BIOS (by the loop's own poll, the
// keyboard trap or a matrix scan) runs once the instruction is done; one that
// switched to the hardware-mapped keyboard gets its handler in, as the key
// read that brought it would have.
void run_key_command() {
  run_command(take_key_command());
  if (options.keyboard_mode == kHardwareMappedKeyboard) install_key_hook();
}

void poll_bios_command_keys() {
  if (loop.poll_fields < kBiosPollFields && !trace_on) return;
  loop.poll_fields = 0;
  if (keyboard.key_unchecked) {
    keyboard.key_waiting = false;
  } else if (bios_key_waiting()) {
    keyboard.key_waiting = true;
    keyboard.pending_key = read_bios_key(false);
  }
  if (!keyboard.key_unchecked && !keyboard.key_waiting) return;
  keyboard.key_unchecked = false;
  act_on_pending_key();
}

void poll_command_keys() {
  if (key_hook_active)
    poll_hardware_command_keys();
  else
    poll_bios_command_keys();
}

void advance_field_counters() {
  display_field();
  ++loop.poll_fields;
  keyboard_field();
  joystick_field();
}

// The field-sync interrupt: the flag is always raised, the interrupt taken only when enabled and unmasked.
void raise_field_sync() {
  uint8_t& control = bus.address_space[kPia0ControlB];
  control |= 0x80;
  if ((control & 0x01) && !cpu.i) cpu_irq();
}

// A cartridge's CART line asks for FIRQ, which the ROM answers by jumping into the cartridge.
void raise_cartridge_line() {
  if (io_cartridge_line() && !cpu.f) cpu_firq();
}

[[gnu::noinline]] void field_interrupt_point() {
  advance_field_counters();
  const uint32_t field_cycles = cycle_count;
  cycle_count = 0;  // cycles beyond the field are dropped
  sound_field(field_cycles);
  raise_field_sync();
  if (cartridge_info.present) raise_cartridge_line();
  pc_field(field_cycles);
}

// What follows every instruction: a deferred key command, the monitor, the
// end of a CWAI or SYNC field, the cycles. Returns true at the field point.
[[gnu::noinline]] bool finish_instruction() {
  if (keyboard.command_code) [[unlikely]] run_key_command();
  if (loop.monitor_requested) monitor_commands();
  // CWAI and SYNC end the field at once, so the field interrupt comes right after them.
  if (decode_state.waits_for_interrupt) [[unlikely]] {
    decode_state.waits_for_interrupt = false;
    cycle_count = options.cycles_per_irq;
  }
  cycle_count += decode_state.cycles;
  if (cycle_count < options.cycles_per_irq) return false;
  field_interrupt_point();
  return true;
}

// The addresses whose instruction needs the full pass before it: the stop
// addresses and the opcode of each intercepted ROM routine of the machine
// (whether the ROM is mapped in is left to the pass). Rebuilt from the
// values it was made for whenever one of them changes.
struct StopTable {
  std::array<bool, 0x10000> marked{};
  bool built = false;
  Architecture architecture = Architecture::Dragon32;
  uint16_t breakpoint = 0;
  uint16_t return_breakpoint = 0;
};
StopTable stop_table;

[[gnu::noinline]] void update_stop_table() {
  StopTable& table = stop_table;
  if (table.built && table.architecture == bus.architecture && table.breakpoint == loop.breakpoint_addr &&
      table.return_breakpoint == loop.return_breakpoint)
    return;
  table.marked.fill(false);
  table.built = true;
  table.architecture = bus.architecture;
  table.breakpoint = loop.breakpoint_addr;
  table.return_breakpoint = loop.return_breakpoint;
  table.marked[table.breakpoint] = true;
  table.marked[table.return_breakpoint] = true;
  for (const uint16_t trap_pc : machine_profile().trap_pc) table.marked[static_cast<uint16_t>(trap_pc - 1)] = true;
}

// Whether the next instruction needs the full pass whatever its address:
// tracing, the monitor, a run past an address, a BIOS poll due, or a command
// key held while the hardware keyboard handler is in.
bool needs_full_pass() {
  if (trace_on || loop.monitor_requested || loop.run_past_addr != kNoStopAddress) return true;
  return key_hook_active ? command_key_held() : loop.poll_fields >= kBiosPollFields;
}

// Added to the cycles of a CWAI or SYNC run back to back: it takes the
// count past any field's length, so that the loop's test for the field point
// also catches the instructions that end the field.
constexpr uint32_t kEndsField = 1u << 30;

// The instruction of Opcode without the trace hooks; returns its cycles (with
// kEndsField for CWAI and SYNC). A row without a prefix is compiled into the
// loop below: the same template as cpu_execute's row, without a call per
// instruction. A prefix reads its row's opcode and calls that row's routine.
template <uint8_t Opcode>
inline uint32_t run_untraced_opcode(uint16_t& pc) {
  if constexpr (Opcode == kPage2Prefix || Opcode == kPage3Prefix) {
    pc = execute_opcode<false>(Opcode, pc);
    return decode_state.cycles + (decode_state.waits_for_interrupt ? kEndsField : 0);
  } else {
    using R = Row<0, Opcode, false>;
    const uint32_t cycles = execute_row<0, Opcode, cpu_ops::run_operation<R>, false>(pc);
    if constexpr (R::operation == OP_CWAI || R::operation == OP_SYNC) return cycles + kEndsField;
    return cycles;
  }
}

template <size_t... Opcodes>
inline uint32_t run_untraced(uint8_t opcode, uint16_t& pc, std::index_sequence<Opcodes...>) {
  uint32_t cycles = 0;
  static_cast<void>(((opcode == Opcodes && (cycles = run_untraced_opcode<Opcodes>(pc), true)) || ...));
  return cycles;
}

// Instructions back to back while none needs more than fetch, execute and
// cycles. Returns true at the field point; false when the loop is to look
// again (a deferred key command ran, the handler took a key event, or a
// marked address's instruction ran by the full pass).
// The program counter and the field's cycle count stay in locals: kept in
// the machine record, each instruction would wait for the previous one's
// store of them. cycle_count is still stored after every instruction, as
// the sound reads it during the next. When the loop is left, cpu.pc gets
// the program counter and decode_state the last instruction's cycles and
// the address after its operand bytes, which the untraced rows leave in
// cpu.pc.
[[gnu::flatten]] bool run_instructions_back_to_back() {
  update_stop_table();
  bus_refresh_pages();
  const uint32_t handler_events = keyboard.handler_events;
  const uint32_t field_cycles = options.cycles_per_irq;
  uint16_t pc = cpu.pc;
  uint32_t cycles = cycle_count;
  for (;;) {
    if (stop_table.marked[pc]) [[unlikely]] {
      cpu.pc = pc;
      return main_loop_pass();
    }
    const uint8_t opcode = fetch_byte(pc);
    const uint32_t instruction_cycles = run_untraced(opcode, pc, std::make_index_sequence<256>());
    const auto leave = [&] {
      decode_state.next_pc = cpu.pc;
      cpu.pc = pc;
      decode_state.cycles = instruction_cycles & ~kEndsField;
    };
    if (keyboard.command_code) [[unlikely]] {
      leave();
      return finish_instruction();
    }
    cycles += instruction_cycles;
    cycle_count = cycles;
    if (cycles >= field_cycles) [[unlikely]] {
      leave();
      if (instruction_cycles & kEndsField) return finish_instruction();
      field_interrupt_point();
      return true;
    }
    if (keyboard.handler_events != handler_events) [[unlikely]] {
      leave();
      return false;
    }
  }
}

}  // namespace

void emulator_reset() {
  cassette_close(true);
  cpu_reset();
  display_sam_written();
  loop.poll_fields = 0;
  cycle_count = 0;
  for (uint16_t addr = kIoPage; addr < kPiaEnd; ++addr) bus.address_space[addr] = 0;
  if (machine_profile().rom_select) bus.address_space[kPia1DataB] = kRomSelectBit;
  sam.sam_video_mode = 0;
  sam.display_base = 0x0000;
  bus.map_type = 0;
  if (trace_on) {
    trace_on = false;
    loop.monitor_requested = false;  // the monitor cannot wait on a screen it no longer has
    close_trace_window();
  }
  display_set_vdg(0);
  bus_refresh_pages();
}

void cold_reboot() {
  bus.address_space[kWarmStartFlag] = 0;
  emulator_reset();
}

void enter_monitor() {
  stop_for_monitor();
  keyboard.key_waiting = false;
}

void toggle_trace() {
  trace_on = !trace_on;
  show_text_screen();
  if (trace_on) {
    select_trace_window();
  } else {
    loop.monitor_requested = false;
    close_trace_window();
  }
  keyboard.key_waiting = false;
}

[[gnu::noinline]] bool main_loop_pass() {
  if (stop_condition()) stop_for_monitor();
  poll_command_keys();
  if (trace_on) [[unlikely]] trace_begin();
  bus_refresh_pages();
  cpu_fetch_opcode();
  apply_rom_traps();
  cpu_execute();
  return finish_instruction();
}

void main_loop_field() {
  for (;;) {
    const bool field_ended = needs_full_pass() ? main_loop_pass() : run_instructions_back_to_back();
    if (field_ended) return;
  }
}

void main_loop() {
  for (;;) main_loop_field();
}
