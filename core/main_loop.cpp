#include "core/main_loop.h"

#include "core/fatal_error.h"

bool trace_on = false;
uint32_t cycle_count = 0;
LoopState loop;

void emulator_reset() {}

void main_loop() { fatal_error("Break", true); }
