// The processor's registers in the machine record, and CC as a byte.
#pragma once
#include "core/cpu_registers.h"
#include "core/machine.h"

// Bit 7 E, 6 F, 5 H, 4 I, 3 N, 2 Z, 1 V, 0 C.
inline uint8_t cc_pack() {
  return static_cast<uint8_t>(cpu.e << 7 | cpu.f << 6 | cpu.h << 5 | cpu.i << 4 | cpu.n << 3 | cpu.z << 2 |
                              cpu.v << 1 | cpu.c);
}

inline void cc_unpack(uint8_t cc) {
  cpu.e = (cc >> 7) & 1;
  cpu.f = (cc >> 6) & 1;
  cpu.h = (cc >> 5) & 1;
  cpu.i = (cc >> 4) & 1;
  cpu.n = (cc >> 3) & 1;
  cpu.z = (cc >> 2) & 1;
  cpu.v = (cc >> 1) & 1;
  cpu.c = cc & 1;
}
