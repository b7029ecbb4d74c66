// The emulator's option parser: the input holds the PC's equipment in its
// first byte and then the command line, its arguments separated by zero
// bytes. Parsing either ends the program (usage, version, an error) or
// leaves settings the rest of the emulator can rely on: a field period of
// at least one cycle, a known machine and serial setting, a printer port the
// PC has, and a cartridge name cut before any full stop.
#include <string>
#include <vector>

#include "core/machine_config.h"
#include "core/startup.h"
#include "platform/bios.h"
#include "platform/process.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct ProgramExit {};

[[noreturn]] void throw_program_exit(int) { throw ProgramExit{}; }

constexpr size_t kMostArguments = 32;

std::vector<std::string> arguments_of(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"orvelle"};
  std::string current;
  for (size_t i = 0; i < size && arguments.size() < kMostArguments; ++i) {
    if (data[i] != 0) {
      current += static_cast<char>(data[i]);
      continue;
    }
    arguments.push_back(current);
    current.clear();
  }
  if (!current.empty() && arguments.size() < kMostArguments) arguments.push_back(current);
  return arguments;
}

bool port_present(PrinterPort port) {
  switch (port) {
    case PrinterPort::Lpt1: return equipment.parallel_ports >= 1;
    case PrinterPort::Lpt2: return equipment.parallel_ports >= 2;
    case PrinterPort::Com1: return equipment.serial_ports >= 1;
    case PrinterPort::Com2: return equipment.serial_ports >= 2;
    case PrinterPort::NoPort: return true;
  }
  return false;
}

void check_settings() {
  FUZZ_CHECK(options.cycles_per_irq >= 1 && options.cycles_per_irq <= 17800);
  FUZZ_CHECK(options.requested_architecture <= kNoArchitecture);
  FUZZ_CHECK(options.keyboard_mode == kOsBreakpointKeyboard || options.keyboard_mode == kHardwareMappedKeyboard);
  FUZZ_CHECK(options.serial_params == 0x0080 || options.serial_params == 0x00A0 || options.serial_params == 0x00C0 ||
             options.serial_params == 0x00E0);
  FUZZ_CHECK(port_present(options.printer_port));
  FUZZ_CHECK(!options.use_pc_joystick || equipment.game_adapter);
  FUZZ_CHECK(options.cartridge_name.find('.') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  options = EmulatorOptions{};
  bios_set_equipment(data[0] & 3, data[0] >> 2 & 3, data[0] & 0x10);
  std::vector<std::string> arguments = arguments_of(data + 1, size - 1);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pc_set_exit_hook(throw_program_exit);
  try {
    read_command_line(static_cast<int>(arguments.size()), argv.data());
  } catch (const ProgramExit&) {
    return 0;  // usage, version or a refused option: the program ends here
  }
  check_settings();
  return 0;
}
