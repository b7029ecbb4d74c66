// The emulator's service interface for programs on the emulated machine.
#pragma once
#include <cstdint>

// A read of $FFEE (register mode) or $FFEF (block mode); returns the byte read.
uint8_t service_call(bool register_mode);
