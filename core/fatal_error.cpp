#include "core/fatal_error.h"

#include <cstdio>
#include <cstring>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "hardware/keyboard.h"
#include "hardware/printer.h"
#include "media/virtual_cassette.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/process.h"
#include "core/machine.h"

namespace {

void restore_text_screen() {
  console_text_mode(80);
  console_set_line_wrap(LineWrap::NextRow);
  console_window(1, 1, 80, 25);
  console_set_attribute(3);
}

// The exits a run is meant to end with; every other message reports a failure.
constexpr const char* kChosenExits[] = {"Break", "Return To DOS Service"};

bool is_chosen_exit(const char* message) {
  for (const char* chosen : kChosenExits)
    if (std::strcmp(message, chosen) == 0) return true;
  return false;
}

}  // namespace

void fatal_error(const char* message, bool show_pc, const char* advice) {
  cassette_close(true);
  printer_close_file();
  bus.address_space.reset();
  bus.second_rom.reset();
  bus.upper_ram.reset();
  restore_text_screen();

  char line[160];
  if (show_pc)
    std::snprintf(line, sizeof line, "ORVELLE <DEBUG>: %s @ %04X", message, cpu.pc);
  else
    std::snprintf(line, sizeof line, "ORVELLE <DEBUG>: %s", message);
  console_print("\r\n%s\r\n", line);
  if (key_hook_active) remove_key_hook();

  // The PC screen goes with the window; the terminal keeps the last word.
  frontend_stop();
  if (is_chosen_exit(message)) {
    std::printf("%s\n", line);
    pc_exit(0);
  }
  std::fflush(stdout);  // what the run printed comes before its failure
  std::fprintf(stderr, "%s\n", line);
  if (advice) std::fprintf(stderr, "%s\n", advice);
  pc_exit(1);
}
