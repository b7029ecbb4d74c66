#include "core/main_loop.h"

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_operations.h"
#include "core/cpu_state.h"
#include "core/debug_monitor.h"
#include "core/fatal_error.h"
#include "core/machine_config.h"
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

bool trace_on = false;
uint32_t cycle_count = 0;
LoopState loop;

namespace {

constexpr uint8_t kRtsOpcode = 0x39;
constexpr uint16_t kPia0ControlB = 0xFF03;
constexpr uint16_t kPia1DataB = 0xFF22;
constexpr uint16_t kWarmStartFlag = 0x0071;
constexpr uint16_t kRomJoystickBytes = 0x015A;
constexpr uint16_t kCassetteMotorByte = 0x0083;
constexpr uint16_t kCassettePeriodByte = 0x0092;
constexpr uint16_t kCassetteWriteReturnY = 0xBE69;
constexpr uint32_t kBiosPollFields = 25;
constexpr uint32_t kKeyReadReleaseField = 10;
constexpr uint8_t kMatrixReleased = 14;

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

// One intercepted ROM routine; addresses are entry + 1, as pc stands after the opcode fetch.
struct RomTrap {
  uint16_t dragon_pc;
  uint16_t tandy_pc;
  bool keyboard;  // applies only while the hardware keyboard handler is out
  void (*run)();
};

constexpr RomTrap kRomTraps[] = {
    {0xBBE6, 0xA1CC, true, trap_keyboard},   {0xBD53, 0xA9DF, false, trap_joystick},
    {0xBDA6, 0xA756, false, trap_read_bit},  {0xBDAE, 0xA74A, false, trap_read_byte},
    {0xBE13, 0xA82B, false, trap_write_byte}, {0xBDE7, 0xA7F4, false, trap_close},
    {0xBDE8, 0xA77D, false, trap_nothing},
};
constexpr uint16_t kDragonTrapFirst = 0xBBE6, kDragonTrapLast = 0xBE13;
constexpr uint16_t kTandyTrapFirst = 0xA1CC, kTandyTrapLast = 0xA9DF;

bool main_rom_mapped() {
  if (bus.map_type != 0) return false;
  if (bus.architecture == Architecture::Dragon64) return bus.address_space[kPia1DataB] & 0x04;
  return true;
}

void apply_rom_traps() {
  const uint16_t pc = cpu.pc;
  const bool tandy = bus.architecture == Architecture::TandyCoCo;
  const uint16_t first = tandy ? kTandyTrapFirst : kDragonTrapFirst;
  const uint16_t last = tandy ? kTandyTrapLast : kDragonTrapLast;
  if (pc < first || pc > last || !main_rom_mapped()) return;
  for (const RomTrap& trap : kRomTraps) {
    if (pc != (tandy ? trap.tandy_pc : trap.dragon_pc)) continue;
    if (trap.keyboard && key_hook_active) return;
    trap.run();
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
  if (loop.fields_since_sam_write > 2) {
    loop.fields_since_sam_write = 0;
    display_check();
  } else {
    ++loop.fields_since_sam_write;
  }
  ++loop.poll_fields;
  if (loop.fields_since_key_read == kKeyReadReleaseField) keyboard.matrix_hold_count = kMatrixReleased;
  if (loop.fields_since_key_read <= kKeyReadReleaseField) ++loop.fields_since_key_read;
  if (loop.fields_since_button_read <= 1) ++loop.fields_since_button_read;
}

// The field-sync interrupt: the flag is always raised, the interrupt taken only when enabled and unmasked.
void raise_field_sync() {
  uint8_t& control = bus.address_space[kPia0ControlB];
  control |= 0x80;
  if ((control & 0x01) && !cpu.i) cpu_irq();
}

void field_interrupt_point() {
  advance_field_counters();
  const uint32_t field_cycles = cycle_count;
  cycle_count = 0;  // cycles beyond the field are dropped
  sound_field(field_cycles);
  raise_field_sync();
  pc_field(field_cycles);
}

}  // namespace

void emulator_reset() {
  cassette_close(true);
  cpu_reset();
  loop.fields_since_sam_write = 0;
  loop.poll_fields = 0;
  cycle_count = 0;
  for (uint16_t addr = 0xFF00; addr < 0xFF40; ++addr) bus.address_space[addr] = 0;
  if (bus.architecture == Architecture::Dragon64) bus.address_space[kPia1DataB] = 0x04;
  sam.sam_video_mode = 0;
  sam.display_base = 0x0000;
  bus.map_type = 0;
  if (trace_on) {
    trace_on = false;
    loop.monitor_requested = false;  // the monitor cannot wait on a screen it no longer has
    close_trace_window();
  }
  display_set_vdg(0);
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

void main_loop_pass() {
  if (stop_condition()) stop_for_monitor();
  poll_command_keys();
  trace_begin();
  cpu_fetch_opcode();
  apply_rom_traps();
  cpu_execute();
  if (loop.monitor_requested) monitor_commands();
  cycle_count += decode_state.cycles;
  if (cycle_count >= options.cycles_per_irq) field_interrupt_point();
}

void main_loop() {
  for (;;) main_loop_pass();
}
