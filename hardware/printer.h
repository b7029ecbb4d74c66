// Emulated printer output to a PC port or to a file.
#pragma once
#include <cstdint>

// A data write of PIA1 port A while its strobe line is an output: value is
// the byte written, previous the port's byte before the write.
void printer_capture(uint8_t value, uint8_t previous);
// Whether the printer can take a byte.
bool printer_ready();
// Closes the printer output file if it is open.
void printer_close_file();
