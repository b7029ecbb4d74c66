// The running emulator's single exit path.
#pragma once

// Closes the emulator's files, releases the emulated memory, puts the PC back
// into 80-column text, prints "ORVELLE <DEBUG>: message" (with " @ PC" when
// show_pc is set) and ends the program. A run the user or the emulated
// program chose to end ("Break", "Return To DOS Service") ends with status 0
// and its line on standard output; every other message is a failure: its
// line goes to standard error, followed by the advice when there is one (the
// terminal only, never the PC screen), and the status is 1.
[[noreturn]] void fatal_error(const char* message, bool show_pc, const char* advice = nullptr);
