// Tape file names and header checksums: whatever eight bytes a tape name
// holds, its file name is one to eight characters that DOS takes (no folder
// separator, no full stop before the extension, no trailing "_" after the
// first character), followed by the extension; the checksum is the low
// byte of the length plus the payload.
#include <span>
#include <string>

#include "media/formats/cassette_format.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool dos_takes(char c) {
  return (c >= '#' && c <= ')') || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < tape_name_length) return 0;
  const std::span<const uint8_t, tape_name_length> tape_name(data, tape_name_length);
  const std::string extension = (size > tape_name_length && data[tape_name_length] & 1) ? ".cas" : ".CAS";
  const std::string name = cassette_dos_name(tape_name, extension.c_str());
  FUZZ_CHECK(name.size() > extension.size() && name.ends_with(extension));
  const std::string stem = name.substr(0, name.size() - extension.size());
  FUZZ_CHECK(stem.size() <= tape_name_length);
  for (char c : stem) FUZZ_CHECK(dos_takes(c) && c != '/' && c != '.');
  FUZZ_CHECK(stem.size() == 1 || stem.back() != '_');
  // Each kept character is its tape name character, upper-cased.
  for (size_t i = 0; i < stem.size(); ++i) {
    const uint8_t c = tape_name[i];
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    FUZZ_CHECK(stem[i] == upper || stem[i] == '_');
  }

  const std::span<const uint8_t> payload(data + tape_name_length, size - tape_name_length);
  unsigned sum = static_cast<unsigned>(payload.size());
  for (uint8_t byte : payload) sum += byte;
  FUZZ_CHECK(header_block_checksum(payload) == static_cast<uint8_t>(sum));
  return 0;
}
