#include "core/main_loop.h"

#include "core/fatal_error.h"

bool trace_on = false;

void emulator_reset() {}

void main_loop() { fatal_error("Break", true); }
