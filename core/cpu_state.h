// The MC6809 register file.
#pragma once
#include <bit>
#include <cstdint>

// A and B are the two halves of D; the union below lays them out for a
// little-endian host, where the low byte of D (B) comes first.
static_assert(std::endian::native == std::endian::little, "CpuState expects a little-endian host");

struct CpuState {
  uint16_t pc = 0;
  uint16_t s = 0;
  uint16_t u = 0;
  uint16_t y = 0;
  uint16_t x = 0;
  uint8_t dp = 0;
  union {
    uint16_t d = 0;
    struct {
      uint8_t b;
      uint8_t a;
    };
  };
  // The eight condition flags, each 0 or 1. There is no stored CC byte:
  // cc_pack and cc_unpack are the only way to see CC as a byte.
  uint8_t c = 0, v = 0, z = 0, n = 0, i = 0, h = 0, f = 0, e = 0;
};

extern CpuState cpu;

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
