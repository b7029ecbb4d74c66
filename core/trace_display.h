// The trace window below the emulated screen: the register line before and
// after each instruction, and the switches into and out of the window.
#pragma once

// When tracing is on: clears the trace window and prints the register line
// followed by a blank line.
void trace_begin();

// When tracing is on: PC, S, X, Y, U on one line; A, B, DP, CC and the flags
// N, Z, V and C on the next.
void print_register_line();

// Makes the trace window (columns 1-40, rows 17-25) the output window, light
// grey on black.
void select_trace_window();
// Clears the trace window and gives the output window back to the emulated
// text screen, with the PC cursor at the emulated cursor.
void close_trace_window();
