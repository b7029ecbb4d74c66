// The main loop and the machine's resets.
#pragma once
#include <cstdint>

extern bool trace_on;
// Cycles executed since the last field interrupt point.
extern uint32_t cycle_count;

// The loop's counters and the debug monitor's stop addresses.
struct LoopState {
  uint32_t poll_fields = 0;
  uint32_t fields_since_sam_write = 0;
  uint32_t fields_since_key_read = 0;
  uint32_t fields_since_button_read = 0;
  bool monitor_requested = false;
  uint16_t breakpoint_addr = 0xFFFF;
  uint16_t return_breakpoint = 0xFFFF;
  uint16_t run_past_addr = 0xFFFF;
};

extern LoopState loop;

void emulator_reset();
void cold_reboot();
void enter_monitor();
void toggle_trace();
// One pass: one instruction with everything around it.
void main_loop_pass();
[[noreturn]] void main_loop();
