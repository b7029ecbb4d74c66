#include <cstdio>

#include "tools/snapmill/snapmill.h"

std::FILE* create_output(const std::string& name) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) fail("Cannot open output file.");
  return out;
}

void write_output(std::FILE* out, std::initializer_list<std::span<const uint8_t>> pieces) {
  for (std::span<const uint8_t> piece : pieces) std::fwrite(piece.data(), 1, piece.size(), out);
}

// A snapshot cut short by a full disk would load as garbage.
void finish_output(std::FILE* out, const std::string& name) {
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (std::fclose(out) == 0 && written) return;
  std::remove(name.c_str());
  fail("Cannot write output file.");
}
