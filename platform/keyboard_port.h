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

// One frontend poll of the keyboard's repeat timer. The last key pressed
// repeats its make code after kRepeatDelayPolls while it is held, then every
// kRepeatIntervalPolls: about half a second, then about 30 a second at the
// emulated machine's field rate.
constexpr int kRepeatDelayPolls = 25;
constexpr int kRepeatIntervalPolls = 2;
void keyboard_tick();

// Back to power-on: the BIOS handler in the vector, no key held.
void keyboard_port_reset();
