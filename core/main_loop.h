// The main loop and the machine's resets.
#pragma once
#include <cstdint>

extern bool trace_on;

void emulator_reset();
[[noreturn]] void main_loop();
