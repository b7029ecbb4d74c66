// Emulated printer output to a PC port or to a file.
#pragma once

// Closes the printer output file if it is open.
void printer_close_file();
