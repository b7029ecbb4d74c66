// Emulated printer output to a PC port or to a file.
//
// The Dragons print through a parallel port: the ROM puts the character on
// PIA0 port B ($FF02) and raises the strobe, PA1 of PIA1 ($FF20 bit 1). The
// Tandy CoCo sends it serially on the same line, one bit per write of $FF20.
// Each captured byte goes to the PC port the options chose (LPT1, LPT2, COM1,
// COM2 or none) or, with /FILE, to "printer.out" in the current directory,
// with $0D followed by $0A under /CRLF. Basic support sends a byte when the
// printer says it is ready and drops it otherwise; Advanced support (/P)
// initialises the port before the first byte and waits up to 20 seconds for
// the printer. No printer trouble stops or holds up the emulated machine for
// longer than that, nor shows a message: a byte that cannot go out is
// dropped, and the reason is kept here for the info screen.
#pragma once
#include <cstdint>
#include <cstdio>

// Why the last byte that did not reach the printer was lost.
enum class PrinterFault : uint8_t {
  None,             // every byte so far went out
  PortMissing,      // no device behind the port, or it would not open
  NotReady,         // the printer said it was busy, offline or out of paper (see fault_status)
  PortRefused,      // the port did not take the byte: it has stopped accepting data
  FileNotCreated,   // "printer.out" could not be created; every byte is swallowed
  FileWriteFailed,  // writing "printer.out" failed (the disk is full?)
};

struct PrinterState {
  uint8_t printer_byte = 0;       // the byte being assembled or sent
  uint8_t serial_bit_count = 0;   // CoCo: how far the frame has come, 0-11
  uint32_t serial_last_time = 0;  // CoCo: when the last bit came (clock seconds)
  bool printer_started = false;   // the first byte has been handled: the port is set up
  std::FILE* output = nullptr;    // "printer.out", open from the first byte to exit
  uint16_t printer_status = 0;    // the ready test's cached printer status
  uint32_t status_time = 0;       // when it was read; 0 makes the next test read it afresh
  PrinterFault fault = PrinterFault::None;
  uint16_t fault_status = 0;  // the port's status that came with the fault (BIOS bits)
  uint32_t bytes_lost = 0;
};


// A data write of PIA1 port A while its strobe line is an output: value is
// the byte written, previous the port's byte before the write.
void printer_capture(uint8_t value, uint8_t previous);
// Hands one byte to the printer port or the file, without asking whether it
// is ready; a byte the port does not take is counted as lost.
void printer_put(uint8_t byte);
// Initialises the printer port: resets a parallel printer, or sets a serial
// line to the /B baud rate with eight data bits, no parity and one stop bit.
void printer_init();
// Whether the printer can take a byte: a parallel printer that is selected
// and not busy, or any other destination. The printer's status is read at
// most once in 10 seconds (sending a byte forces a fresh read).
bool printer_ready();
// Closes the printer output file if it is open.
void printer_close_file();
