// DEVELOPERS: read /work/main/DEVELOPERS.md (owner rules, how to share this tree) before writing code here.
// The MC6809 register file.
#pragma once
#include <cstdint>

struct CpuState {
  uint16_t pc = 0;
  uint16_t s = 0;
  uint16_t u = 0;
  uint16_t y = 0;
  uint16_t x = 0;
  uint8_t dp = 0;
  uint16_t d = 0;
  uint8_t c = 0, v = 0, z = 0, n = 0, i = 0, h = 0, f = 0, e = 0;
};

extern CpuState cpu;
