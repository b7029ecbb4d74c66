// The frontend without a window, for tests and scripted runs, configured from
// the environment so that the command line stays the emulator's:
// ORVELLE_KEYS holds a key script (key_script.h), typed one step per poll;
// ORVELLE_FIELDS=N ends the run at the Nth poll (pc_stop_run), a safety stop
// for scripts, whatever the program or the emulator is doing then.
// The mouse driver is installed when the script moves the mouse or presses
// its buttons, and only then.
#pragma once
#include <string>

// False, with the reason in error, when a setting cannot be read.
bool headless_start(std::string& error);
void headless_pump_input();
void headless_stop();
