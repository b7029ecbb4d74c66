#include <string>

#include "media/formats/cassette_format.h"
#include "media/formats/program_file.h"
#include "tools/snapmill/snapmill.h"

SnapmillRun snapmill;

namespace {

// The argument as typed, then with each extension in turn; each is found as
// the emulator finds its files, and a folder of that name is passed over.
bool open_input(const std::string& argument) {
  const std::string& base = snapmill.base_name;
  for (const std::string& name : {argument, base + ".pak", base + ".dgn", base + ".cas"}) {
    snapmill.input.reset(dos_open_existing(name.c_str()));
    if (snapmill.input) {
      snapmill.input_name = name;
      return true;
    }
  }
  tool_fail("Failed to open " + base + ".cas, " + base + ".dgn, or " + base + ".pak!");
  return false;
}

struct Conversion {
  int first_byte;
  ToolStatus (*convert)();
};

constexpr Conversion conversions[] = {
    {cassette_leader_byte, convert_cassette},
    {dgn_signature, convert_program_file},
};

ToolStatus convert_input() {
  const int first_byte = std::getc(snapmill.input.get());
  for (const Conversion& conversion : conversions) {
    if (conversion.first_byte == first_byte) return conversion.convert();
  }
  return convert_snapshot();
}

}  // namespace

ToolStatus snapmill_run(const SnapmillRequest& request) {
  snapmill = SnapmillRun{};
  snapmill.debug_output = request.debug_output;
  snapmill.base_name = dos_path_without_extension(request.argument);
  if (!open_input(request.argument)) return ToolStatus::Failed;
  snapmill.title = snapshot_title(snapmill.input_name);
  const ToolStatus status = convert_input();
  snapmill.input.reset();
  return status;
}
