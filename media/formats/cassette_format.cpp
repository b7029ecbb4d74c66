#include "media/formats/cassette_format.h"

namespace {

constexpr char dos_name_filler = '_';

// "#$%&'()" and the digits are kept as they are; they are never case-converted.
bool kept_verbatim(uint8_t c) { return (c >= '#' && c <= ')') || (c >= '0' && c <= '9'); }

char dos_name_character(uint8_t c) {
  if (kept_verbatim(c)) return static_cast<char>(c);
  const uint8_t upper = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  return (upper >= '@' && upper <= 'Z') ? static_cast<char>(upper) : dos_name_filler;
}

}  // namespace

std::string cassette_dos_name(std::span<const uint8_t, tape_name_length> tape_name,
                              const char* extension) {
  std::string name;
  for (uint8_t c : tape_name) name += dos_name_character(c);
  while (name.size() > 1 && name.back() == dos_name_filler) name.pop_back();
  return name + extension;
}

uint8_t header_block_checksum(std::span<const uint8_t> payload) {
  uint8_t sum = static_cast<uint8_t>(payload.size());
  for (uint8_t b : payload) sum = static_cast<uint8_t>(sum + b);
  return sum;
}
