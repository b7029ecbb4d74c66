// The emulated keyboard in its two modes: the hardware-mapped matrix built
// from a live key table, and the BIOS keyboard fed to the ROM's keyboard poll
// routine and to a simulated matrix.
#pragma once
#include <cstdint>

struct KeyboardState {
  uint8_t key_state[256] = {};  // 1 = down; scan code & $7F, + 128 for $E0 keys
  uint8_t pending_key = 0;
  bool key_waiting = false;     // the key has yet to reach the emulated program
  bool key_unchecked = false;   // the key has yet to be examined by the main loop
  uint8_t matrix_hold_count = 12;
  uint8_t shift_snapshot = 0;
};

extern KeyboardState keyboard;
extern bool key_hook_active;

// Installs and removes the PC keyboard handler of the hardware-mapped mode;
// the caller sets or clears key_hook_active.
void install_key_hook();
void remove_key_hook();

// Rewrites the column bytes $FF31-$FF38 from the live key table.
void build_hardware_matrix();
// Rebuilds the column bytes from at most one waiting BIOS key, then the
// shift and hook step that always follows it.
void refresh_bios_matrix();
// Waits for one BIOS key and returns the code the emulated machine sees
// ($85 F9, $86 F10, $8B Alt-F9, 0 for a command already carried out).
uint8_t read_bios_key(bool keep_hook_out);
// The ROM's keyboard poll routine, done here: result in A and the flags.
void keyboard_trap();
// Returns when no Ctrl key is held.
void wait_ctrl_release();
