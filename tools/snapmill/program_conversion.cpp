// A machine-code program file becomes a snapshot of its data at its load
// address that starts at its execution address.
#include <array>
#include <cstdio>
#include <optional>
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

std::optional<DgnHeader> read_header() {
  std::array<uint8_t, dgn_header_size> header{};
  header[0] = dgn_signature;
  const size_t count = 1 + std::fread(&header[1], 1, dgn_header_size - 1, snapmill.input.get());
  for (const HeaderCheck& check : header_checks) {
    if (count <= check.last_byte || (check.acceptable && !check.acceptable(header))) {
      tool_fail(check.message);
      return std::nullopt;
    }
  }
  return dgn_header_decode(header);
}

std::optional<std::vector<uint8_t>> read_program_data() {
  std::vector<uint8_t> data(largest_program + 1);
  const size_t count = std::fread(data.data(), 1, data.size(), snapmill.input.get());
  if (count > largest_program) {
    tool_fail("File is too big.");
    return std::nullopt;
  }
  data.resize(count);
  return data;
}

}  // namespace

ToolStatus convert_program_file() {
  const std::optional<DgnHeader> header = read_header();
  if (!header) return ToolStatus::Failed;
  const std::optional<std::vector<uint8_t>> data = read_program_data();
  if (!data) return ToolStatus::Failed;
  snapmill.input.reset();
  const auto block_header = pak_block_header(static_cast<uint16_t>(data->size()), header->load_address);
  const auto section = snapshot_short_section(
      snapmill.title, header->exec_address,
      snapmill.debug_output ? std::optional<uint16_t>(header->exec_address) : std::nullopt);
  const std::string name = snapmill.base_name + ".pak";
  DosReplacement output;
  if (!begin_output(name, output)) return ToolStatus::Failed;
  tool_print("Writing " + name);
  return finish_output(output, {block_header, *data, section});
}
