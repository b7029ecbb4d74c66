// The trace window: the register line before each instruction.
#pragma once

// When tracing is on: clears the trace window and prints the register line
// followed by a blank line.
void trace_begin();
