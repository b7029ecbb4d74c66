// The cassette recorder, played from and recorded to cassette files.
#pragma once
#include <cstdint>

struct VirtualCassette {
  uint8_t tape_name[8] = {};
};

extern VirtualCassette cassette;

// Closes the cassette file; with force set whatever its mode.
void cassette_close(bool force);
