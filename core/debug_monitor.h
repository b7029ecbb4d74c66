// The debug monitor: key commands in the trace window between instructions.
#pragma once

// The monitor's key and command loop, run after an instruction while
// loop.monitor_requested is set. It clears the two run-to addresses, then
// takes keys until one lets the next instruction run; it clears
// loop.monitor_requested when execution goes on without a stop. With tracing
// already switched off it takes no key and clears loop.monitor_requested.
void monitor_commands();

