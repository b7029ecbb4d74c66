// The PC keyboard and its controller. The keyboard sends IBM PC scan code
// set 1 bytes: a key's make code when it goes down (repeated while it is held,
// as a typematic keyboard does), the make code with bit 7 set when it comes up,
// and $E0 before both for the grey keys of the enhanced keyboard. Each byte
// raises the keyboard interrupt: the handler in the keyboard vector reads it
// from the data port. The vector starts out as the BIOS's own handler.
#pragma once
#include <cstdint>

// A key of the PC keyboard: its make code, and whether it is a grey key sent
// with the $E0 prefix (grey cursor keys, right Ctrl, right Alt, keypad Enter
// and keypad /).
struct PcKey {
  uint8_t code;
  bool grey;
  bool operator==(const PcKey&) const = default;
};

// The keyboard interrupt handler; it reads the byte with keyboard_read_port.
using KeyHandler = void (*)();

KeyHandler keyboard_get_vector();
void keyboard_set_vector(KeyHandler handler);

// The data port ($60 on the PC): the byte that raised the interrupt.
uint8_t keyboard_read_port();

// The controller receives one byte from the keyboard and interrupts.
void keyboard_port_send(uint8_t byte);

// The keyboard itself: a key goes down or comes up.
void keyboard_press(PcKey key);
void keyboard_release(PcKey key);

// The keyboard's repeat: the last key pressed repeats its make code after
// kRepeatDelayMs while it is held, then every kRepeatIntervalMs. Its clock is
// the caller's: a window advances it in real time, so that a fast machine
// does not turn a brief key press into many; scripts advance it one field
// (kTickMs) per poll, in emulated time.
constexpr int kRepeatDelayMs = 500;
constexpr int kRepeatIntervalMs = 40;
constexpr int kTickMs = 20;
constexpr int kRepeatDelayPolls = kRepeatDelayMs / kTickMs;
constexpr int kRepeatIntervalPolls = kRepeatIntervalMs / kTickMs;
static_assert(kRepeatDelayMs % kTickMs == 0 && kRepeatIntervalMs % kTickMs == 0);
void keyboard_advance_clock(int elapsed_ms);
// One poll's worth: kTickMs.
void keyboard_tick();

// Back to power-on: the BIOS handler in the vector, no key held.
void keyboard_port_reset();
