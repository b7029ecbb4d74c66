// The MC6809 register file as a record.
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

