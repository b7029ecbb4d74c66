#include "tools/snapmill/snapmill.h"

bool begin_output(const std::string& name, DosReplacement& output) {
  if (dos_replace_begin(name.c_str(), output)) return true;
  tool_fail("Cannot open output file.");
  return false;
}

// A snapshot cut short by a full disk would load as garbage; the file it
// was to replace stays instead.
ToolStatus finish_output(DosReplacement& output, std::initializer_list<std::span<const uint8_t>> pieces) {
  if (tool_write_replacement(output, pieces)) return ToolStatus::Done;
  return tool_fail("Cannot write output file.");
}
