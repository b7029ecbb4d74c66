// The PC BIOS services the emulator uses: the equipment list, the keyboard,
// the printer and serial ports, the game port and the clock.
#pragma once
#include <cstdint>
#include <string>

// The BIOS equipment list word: bits 15-14 parallel ports, bits 11-9 serial
// ports, bit 8 clear when a game adapter is present.
uint16_t bios_equipment_word();
// Tests and the frontend set what the machine has.
void bios_set_equipment(int parallel_ports, int serial_ports, bool game_adapter);

// The ports the BIOS found, numbered as its port tables number them: the
// first port found is LPT1 (port 0) or COM1 (port 0). Until something sets
// them, they are probed from the Linux machine at the first use: parallel
// ports /dev/lp0-2 and then USB printers /dev/usb/lp0-2 that exist (the
// first three found), serial ports /dev/ttyS0-3 that the kernel found a UART
// for, a game adapter when /dev/input/js0 exists.
constexpr int kMaxParallelPorts = 3;
constexpr int kMaxSerialPorts = 4;
struct BiosPorts {
  bool probed = false;
  int parallel_count = 0;
  std::string parallel_devices[kMaxParallelPorts];
  int serial_count = 0;
  std::string serial_devices[kMaxSerialPorts];
  bool game_adapter = false;
  int parallel_fds[kMaxParallelPorts] = {-1, -1, -1};  // opened at the first use
  int serial_fds[kMaxSerialPorts] = {-1, -1, -1, -1};
};
extern BiosPorts bios_ports;

// Puts another device behind a port that the probe or bios_set_equipment
// gave (tests stand a file or a pseudo-terminal in for the PC's port); the
// port's open device is closed first. Ports out of range are ignored.
enum class PortKind : uint8_t { Parallel, Serial };
void bios_set_port_device(PortKind kind, int port, const std::string& device);

// Keyboard services, as a PC BIOS gives them for a US keyboard. A key word
// holds the character in its low byte and the scan code in its high byte;
// keys with no character (function keys, cursor keys, Alt with a letter)
// have character 0 and their extended code as the scan code.

// The BIOS's keyboard interrupt handler: reads one scan code byte from the
// keyboard data port and turns it into shift state and key words. It is the
// keyboard vector at power-on; a handler installed in its place may chain to it.
void bios_keyboard_interrupt();
// Waits for a key word and takes it from the buffer, polling the frontend meanwhile.
uint16_t bios_read_key();
// Polls the frontend, then answers whether a key word is waiting (it stays in the buffer).
bool bios_key_waiting();
// Whether a key word is waiting, without polling the frontend: keys then
// arrive only as the frontend is polled once per emulated field and in the
// loops that wait for a key, as a PC's keyboard interrupt would bring them
// while the program runs. A routine the emulated program calls thousands of
// times per field asks this way, so that a key script (and the keyboard's
// repeat) runs in emulated time rather than in calls.
bool bios_key_buffered();
// The shift flags byte (0040:0017 on the PC).
uint8_t bios_shift_state();
constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;
constexpr uint8_t kShiftScrollLock = 0x10;
constexpr uint8_t kShiftNumLock = 0x20;
constexpr uint8_t kShiftCapsLock = 0x40;
constexpr uint8_t kShiftInsert = 0x80;
// Empties the key buffer and clears the shift flags (bios_reset does it too).
void bios_keyboard_reset();
// The key buffer holds 15 words, as the PC's 32-byte ring does; keys typed
// into a full buffer are lost.
constexpr int kKeyBufferWords = 15;

// Printer service on port 0-2 (LPT1-3). Each returns the printer status:
// bit 0 time-out, 3 I/O error, 4 selected, 5 out of paper, 6 acknowledge,
// 7 not busy. A port that is missing or cannot be opened reports time-out and
// I/O error (and nothing else); a device that cannot report its status counts
// as selected and not busy while it takes bytes. Writes never wait: a
// printer that does not take the byte at once reports time-out. A device
// that fails (a USB printer unplugged) is closed and opened again at the
// next call. Initialising pulses the printer's reset line where the device
// has one.
constexpr uint8_t kPrinterTimeout = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterNotBusy = 0x80;
uint8_t bios_printer_init(int port);
uint8_t bios_printer_write(int port, uint8_t byte);
uint8_t bios_printer_status(int port);

// Serial service on port 0-3 (COM1-4). The parameter byte is the PC's: bits
// 7-5 baud rate (110, 150, 300, 600, 1200, 2400, 4800, 9600), bits 4-3
// parity (x0 none, 01 odd, 11 even), bit 2 two stop bits, bits 1-0 word
// length (10 seven bits, 11 eight). Status words hold the line status in the
// high byte (bit 15 time-out, 14 transmitter empty, 13 holding register
// empty, 8 data ready) and the modem status in the low byte (bit 7 carrier
// detect, 6 ring, 5 data set ready, 4 clear to send). A port that is missing
// or fails reports time-out. A serial device is switched to raw 8-bit
// transfer when it is first opened (it keeps its speed until initialised), so
// bytes go out unchanged; writes never wait: a line that does not take the
// byte at once reports time-out.
constexpr uint16_t kSerialTimeout = 0x8000;
uint16_t bios_serial_init(int port, uint8_t parameters);
uint16_t bios_serial_write(int port, uint8_t byte);
uint16_t bios_serial_status(int port);

// Game port: four axes (joystick A x and y, joystick B x and y) and four
// buttons (bit 0 A1, 1 A2, 2 B1, 3 B2 when pressed), as the frontend last set them.
struct JoystickReading {
  uint16_t axes[4] = {};
  uint8_t pressed = 0;
};
void bios_set_joystick(const JoystickReading& reading);
uint16_t bios_joystick_read(int axis);
// The switches as the BIOS joystick service reads them: bits 4-7, 0 = pressed.
uint8_t bios_joystick_buttons();

// The system clock in whole seconds. Tests may put a clock of their own in
// place of the system's (nullptr puts the system's back).
using ClockSource = uint32_t (*)();
uint32_t bios_clock_seconds();
void bios_set_clock_source(ClockSource source);

// The BIOS wait service: returns after the given time, keeping the PC's
// screen and input alive meanwhile. Tests may put a wait of their own in
// place (nullptr puts the real one back), one that moves a faked clock on.
using WaitSource = void (*)(uint32_t milliseconds);
void bios_wait(uint32_t milliseconds);
void bios_set_wait_source(WaitSource source);

// Back to power-on: empty key buffer, shift flags clear, ports closed and
// probed again at the next use, joystick axes 0 with no button, the system
// clock and wait.
void bios_reset();
