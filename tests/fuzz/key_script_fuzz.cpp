// The key-script parser: any text is read or refused with a message. A
// script that is read holds only sound steps: pauses of at least one poll,
// keys with a scan code, the pointing devices within their ranges, and
// screen dumps and machine pictures under a name (a path, relative or
// absolute).
#include <string>

#include "platform/key_script.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check_step(const ScriptStep& step) {
  switch (step.action) {
    case ScriptAction::Pause: FUZZ_CHECK(step.polls >= 1); break;
    case ScriptAction::Press:
    case ScriptAction::Release: FUZZ_CHECK(step.key.code > 0 && step.key.code < 0x80); break;
    case ScriptAction::Screen:
    case ScriptAction::Picture: FUZZ_CHECK(!step.name.empty() && step.name.find('\0') == std::string::npos); break;
    case ScriptAction::MouseMove: FUZZ_CHECK(step.x >= 0 && step.x <= 639 && step.y >= 0 && step.y <= 199); break;
    case ScriptAction::MouseButtons: FUZZ_CHECK(step.x >= 0 && step.x <= 7); break;
    case ScriptAction::JoystickMove: FUZZ_CHECK(step.x >= 0 && step.x <= 65535 && step.y >= 0 && step.y <= 65535); break;
    case ScriptAction::JoystickButtons: FUZZ_CHECK(step.x >= 0 && step.x <= 3); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  std::string error;
  if (!key_script_parse(text, script, error)) {
    FUZZ_CHECK(!error.empty() && script.steps.empty());
    return 0;
  }
  FUZZ_CHECK(error.empty());
  for (const ScriptStep& step : script.steps) check_step(step);
  return 0;
}
