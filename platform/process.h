// Ending the process. Tests install a hook that does not return to the caller
// (it throws), so that code which ends the program can be run in-process.
#pragma once
#include <string>

using ExitHook = void (*)(int status);

[[noreturn]] void pc_exit(int status);
void pc_set_exit_hook(ExitHook hook);

// The directory the running program's file is in ("" when it cannot be told).
std::string pc_program_directory();
