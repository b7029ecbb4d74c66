// The emulated keyboard in its two modes.
#pragma once

extern bool key_hook_active;

// Installs and removes the PC keyboard handler of the hardware-mapped mode.
void install_key_hook();
void remove_key_hook();
