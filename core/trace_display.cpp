#include "core/trace_display.h"

#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "hardware/video_display.h"
#include "platform/console.h"
#include "core/machine.h"

namespace {

constexpr uint8_t kTraceAttribute = 7;  // light grey on black

}  // namespace

void trace_begin() {
  if (!trace_on) return;
  console_clear_window();
  print_register_line();
  console_print("\r\n");
}

void print_register_line() {
  if (!trace_on) return;
  console_print("PC:%04X S:%04X X:%04X Y:%04X U:%04X\r\nD:%02X,%02X DP:%02X; CC:%02X (n%d z%d v%d c%d)\r\n", cpu.pc,
                cpu.s, cpu.x, cpu.y, cpu.u, cpu.a, cpu.b, cpu.dp, cc_pack(), cpu.n, cpu.z, cpu.v, cpu.c);
}

void select_trace_window() {
  select_window(kTraceWindow);
  console_set_attribute(kTraceAttribute);
}

void close_trace_window() {
  select_trace_window();
  console_clear_window();
  select_window(kEmulatedTextWindow);
  place_cursor();
}
