// A machine-code program file becomes a snapshot of its data at its load
// address that starts at its execution address.
#include <array>
#include <cstdio>
#include <vector>

#include "media/formats/program_file.h"
#include "tools/snapmill/snapmill.h"

namespace {

// The most program data a snapshot made here takes; a longer program is refused.
constexpr size_t largest_program = 65355;

bool is_machine_code(const std::array<uint8_t, dgn_header_size>& header) {
  return header[dgn_file_type_offset] == dgn_machine_code_type;
}

bool is_ordinary_format(const std::array<uint8_t, dgn_header_size>& header) {
  return header[dgn_distributed_flag_offset] == 0;
}

// The header is checked field by field in file order, so a file that ends
// inside its header gets the message of the first field it lacks.
struct HeaderCheck {
  size_t last_byte;  // offset of the field's last byte
  const char* message;
  bool (*acceptable)(const std::array<uint8_t, dgn_header_size>& header);  // nullptr: any value
};

constexpr const char* premature_end = "Premature end of file.";
constexpr HeaderCheck header_checks[] = {
    {dgn_file_type_offset - 1, premature_end, nullptr},
    {dgn_file_type_offset, "Can only convert machine code .dgn files.", is_machine_code},
    {dgn_unused_offset, premature_end, nullptr},
    {dgn_distributed_flag_offset, "Cannot convert distributed format machine code files.",
     is_ordinary_format},
    {dgn_header_size - 1, premature_end, nullptr},
};

DgnHeader read_header() {
  std::array<uint8_t, dgn_header_size> header{};
  header[0] = dgn_signature;
  const size_t count = 1 + std::fread(&header[1], 1, dgn_header_size - 1, snapmill.input);
  for (const HeaderCheck& check : header_checks) {
    if (count <= check.last_byte || (check.acceptable && !check.acceptable(header))) {
      fail(check.message);
    }
  }
  return dgn_header_decode(header);
}

std::vector<uint8_t> read_program_data() {
  std::vector<uint8_t> data(largest_program + 1);
  const size_t count = std::fread(data.data(), 1, data.size(), snapmill.input);
  if (count > largest_program) fail("File is too big.");
  data.resize(count);
  return data;
}

}  // namespace

void convert_program_file() {
  const DgnHeader header = read_header();
  const std::vector<uint8_t> data = read_program_data();
  std::fclose(snapmill.input);
  const auto block_header = pak_block_header(static_cast<uint16_t>(data.size()), header.load_address);
  const auto section = snapshot_short_section(
      snapmill.title, header.exec_address,
      snapmill.debug_output ? std::optional<uint16_t>(header.exec_address) : std::nullopt);
  const std::string name = snapmill.base_name + ".pak";
  std::FILE* out = create_output(name);
  std::printf("Writing %s", name.c_str());
  write_output(out, {block_header, data, section});
  finish_output(out, name);
}
