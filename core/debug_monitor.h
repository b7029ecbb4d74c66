// The debug monitor: key commands in the trace window between instructions.
#pragma once

// The monitor's key and command loop; returns when the next instruction may
// run, clearing loop.monitor_requested when execution goes on without a stop.
void monitor_commands();
