// The frontend without a window, for tests and scripted runs, configured from
// the environment so that the command line stays the emulator's:
// ORVELLE_KEYS holds a key script (key_script.h), typed one step per poll;
// ORVELLE_FIELDS=N presses F10 at the Nth field interrupt point (the poll
// that ends it), a safety stop for scripts.
// The mouse driver is installed when the script moves the mouse or presses
// its buttons, and only then.
// A setting that cannot be read is reported once on standard error and ignored.
#pragma once

void headless_start();
// A field interrupt point, before its poll.
void headless_field();
void headless_pump_input();
void headless_stop();
