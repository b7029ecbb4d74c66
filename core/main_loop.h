// The main loop and the machine's resets.
#pragma once
#include <cstdint>

// The loop's state, with the debug monitor's stop addresses: the monitor is
// the loop's own stepping mode.
struct LoopState {
  bool trace_on = false;
  uint32_t cycle_count = 0;  // cycles executed since the last field interrupt point
  uint32_t poll_fields = 0;  // fields since the BIOS keyboard was last asked for command keys
  bool monitor_requested = false;
  uint16_t breakpoint_addr = 0xFFFF;
  uint16_t return_breakpoint = 0xFFFF;
  uint16_t run_past_addr = 0xFFFF;
};

void emulator_reset();
void cold_reboot();
void enter_monitor();
void toggle_trace();
// One pass: one instruction with everything around it. Returns true when it
// ended at the field interrupt point.
bool main_loop_pass();
// Runs instructions up to and through the next field interrupt point: back to
// back while nothing needs looking at before each, pass by pass otherwise.
void main_loop_field();
[[noreturn]] void main_loop();
