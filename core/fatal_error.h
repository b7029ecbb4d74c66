// The running emulator's single exit path.
#pragma once

// Closes the emulator's files, releases the emulated memory, puts the PC back
// into 80-column text, prints "ORVELLE <DEBUG>: message" (with " @ PC" when
// show_pc is set) and ends the program with exit status 0.
[[noreturn]] void fatal_error(const char* message, bool show_pc);
