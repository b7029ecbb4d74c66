#include "hardware/printer.h"

void printer_close_file() {}
