// Ending the process. Tests install a hook that does not return to the caller
// (it throws), so that code which ends the program can be run in-process.
#pragma once
#include <string>

using ExitHook = void (*)(int status);

[[noreturn]] void pc_exit(int status);
void pc_set_exit_hook(ExitHook hook);

// The directory the running program's file is in ("" when it cannot be told).
std::string pc_program_directory();

// A run the platform itself ends (the headless frontend's field limit) ends
// through the program's own exit path, installed here; without one the
// process exits with status 0. The handler does not return.
using StopHandler = void (*)();
void pc_set_stop_handler(StopHandler handler);
[[noreturn]] void pc_stop_run();
