// The DOS shell key's nested command shell, on Linux the user's own shell in
// the terminal the program was started from.
#pragma once
#include <cstdint>

// How a nested shell went.
enum class ShellOutcome : uint8_t { Ran, NoTerminal, CouldNotStart };

// Runs the user's shell ($SHELL, else /bin/sh) in the terminal the program
// was started from, in the current directory, and returns when the user
// leaves it. The frontend is polled meanwhile, so a window stays drawn.
// Without a terminal on standard input nothing is started (NoTerminal); a
// shell that the terminal stops (the program runs in the background) is
// ended and reported the same way, so the program never hangs on it.
ShellOutcome dos_run_shell();
// Whether there is a terminal on standard input for a shell to run in.
bool dos_shell_terminal();
