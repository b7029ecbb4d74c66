// The frontend without a window, for tests and scripted runs, configured from
// the environment so that the command line stays the emulator's:
// ORVELLE_KEYS holds a key script (key_script.h), typed one step per poll;
// ORVELLE_FIELDS=N ends the run (pc_stop_run) at the Nth field interrupt
// point, a safety stop for scripts, whatever the program is doing then; while
// emulated time stands still in a key wait, a long run of polls counts as a field.
// The mouse driver is installed when the script moves the mouse or presses
// its buttons, and only then. SIGINT, SIGTERM and SIGHUP end the run at the
// next poll as closing the window does, so a tape being recorded is still
// put in place.
#pragma once
#include <string>

// False, with the reason in error, when a setting cannot be read.
bool headless_start(std::string& error);
// A field interrupt point, before its poll.
void headless_field();
void headless_pump_input();
void headless_stop();
