#include "hardware/printer.h"

// Printer output comes with the printer port; until then nothing is printed
// and the printer always reads as ready.
void printer_capture(uint8_t, uint8_t) {}
bool printer_ready() { return true; }
void printer_close_file() {}
