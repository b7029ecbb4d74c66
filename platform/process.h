// Ending the process. Tests install a hook that does not return to the caller
// (it throws), so that code which ends the program can be run in-process.
#pragma once

using ExitHook = void (*)(int status);

[[noreturn]] void pc_exit(int status);
void pc_set_exit_hook(ExitHook hook);
