// The emulated keyboard in its two modes: the hardware-mapped matrix built
// from a live key table, and the BIOS keyboard fed to the ROM's keyboard poll
// routine and to a simulated matrix.
#pragma once
#include <cstdint>

#include "platform/keyboard_port.h"

struct KeyboardState {
  uint8_t key_state[256] = {};  // 1 = down; scan code & $7F, + 128 for $E0 keys
  uint8_t pending_key = 0;
  bool key_waiting = false;     // the key has yet to reach the emulated program
  bool key_unchecked = false;   // the key has yet to be examined by the main loop
  uint8_t matrix_hold_count = 12;
  uint8_t shift_snapshot = 0;
  // Owned by the keyboard handler: 128 after an $E0 prefix byte, else 0.
  uint8_t prefix_offset = 0;
  // The keyboard vector found when the handler went in, put back when it comes out.
  KeyHandler saved_vector = nullptr;
};

extern KeyboardState keyboard;
extern bool key_hook_active;

// key_state indexes of the keys the emulator itself looks at.
constexpr int kGreyKey = 128;
constexpr uint8_t kScanLeftCtrl = 0x1D;
constexpr int kScanRightCtrl = kGreyKey + 0x1D;
constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;
constexpr uint8_t kScanLeftAlt = 0x38;
constexpr int kScanRightAlt = kGreyKey + 0x38;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;

// Installs and removes the PC keyboard handler of the hardware-mapped mode;
// the caller sets or clears key_hook_active.
void install_key_hook();
void remove_key_hook();
// The handler itself: records each make and break in key_state.
void key_interrupt();

// Rewrites the column bytes $FF31-$FF38 from the live key table.
void build_hardware_matrix();
// Rebuilds the column bytes from at most one waiting BIOS key, then the
// shift and hook step that always follows it.
void refresh_bios_matrix();
// Waits for one BIOS key and returns the code the emulated machine sees
// ($85 F9, $86 F10, $8B Alt-F9, 0 for a command already carried out).
uint8_t read_bios_key(bool keep_hook_out);
// The ROM's keyboard poll routine, done here: result in A and the flags.
// The main loop turns the routine's first opcode into RTS.
void keyboard_trap();
// Returns when no Ctrl key is held.
void wait_ctrl_release();
