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
  bool key_hook_active = false;  // the handler is installed: only install_key_hook and remove_key_hook change it
  uint32_t fields_since_key_read = 0;  // fields since the program last read the simulated matrix
  // A function-key command read from the BIOS inside an emulated routine; the
  // main loop carries it out after the instruction (0 = none).
  uint8_t command_code = 0;
  // Key events the handler has taken, and its installations; the main loop
  // looks at the command keys again only after one of these.
  uint32_t handler_events = 0;
};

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

// The BIOS extended scan codes of the key combinations that are the emulator's
// own commands, in the order of the command table that carries them out.
constexpr uint8_t kCommandCodes[] = {
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,  // F1-F8
    0x54, 0x57, 0x5A, 0x5B, 0x5E, 0x61, 0x64, 0x65,  // Shift F1, Shift F4, Ctrl F3-F4, Ctrl F1, Alt F1, Alt F4-F5
    0x68, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x71,        // Alt F1, Alt F4-F8, Alt F10
};

// Installs and removes the PC keyboard handler of the hardware-mapped mode,
// keeping key_hook_active true to the fact.
void install_key_hook();
void remove_key_hook();
// The handler itself: records each make and break in key_state.
void key_interrupt();

// Whether a key (key_state index) is held, in the hardware-mapped mode's table.
bool key_down(int index);
// Advances the simulated matrix's release counter; called once per field.
void keyboard_field();
// A program's read of the simulated matrix: refreshes the column bytes from
// the BIOS when due; returns whether the matrix shows its keys on this read.
bool scan_bios_matrix();
bool is_command_code(uint8_t code);
// The function-key command waiting from an emulated routine's key read, taken
// (0 when there is none); the caller runs it.
uint8_t take_key_command();

// Rewrites the column bytes $FF31-$FF38 from the live key table.
void build_hardware_matrix();
// Rebuilds the column bytes from at most one waiting BIOS key, then the
// shift and hook step that always follows it.
void refresh_bios_matrix();
// Waits for one BIOS key and returns the code the emulated machine sees
// ($85 F9, $86 F10, $8B Alt-F9); a function-key command reads as 0 and is
// left in command_code for the caller to carry out.
uint8_t read_bios_key(bool keep_hook_out);
// The ROM's keyboard poll routine, done here: result in A and the flags.
// The main loop turns the routine's first opcode into RTS.
void keyboard_trap();
// Returns when no Ctrl key is held.
void wait_ctrl_release();
