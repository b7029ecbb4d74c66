#include "media/virtual_cassette.h"

#include "core/cpu_state.h"
#include "core/machine.h"


void cassette_close(bool) {}

// Until cassette files can be opened the recorder plays silence and records nothing.
void cassette_read_bit() { cpu.c = 0; }
void cassette_read_byte() {}
void cassette_write_byte() {}
