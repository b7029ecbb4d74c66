// The main loop and the machine's resets.
#pragma once
#include <cstdint>

extern bool trace_on;
// Cycles executed since the last field interrupt point.
extern uint32_t cycle_count;

void emulator_reset();
[[noreturn]] void main_loop();
