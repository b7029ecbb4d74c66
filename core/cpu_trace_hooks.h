// The processor's part of the trace line: the bytes column, each operation's
// mnemonic text, the register suffix and the operand text. Every print happens
// only while trace_on is set; with tracing off each hook costs one flag test,
// and the rows made for instructions run untraced have none.
#pragma once
#include <cstdint>

#include "core/main_loop.h"
#include "core/machine.h"

// The trace shows the word at an operand's address only below this one, so
// showing it never reads the I/O page.
constexpr uint16_t kTraceWordLimit = 0xFEFE;

void trace_print_text(const char* text);

// An operation's mnemonic text, or a piece of it; compiled out of the rows
// made without the trace hooks.
template <class R>
inline void trace_text(const char* text) {
  if constexpr (R::traced) {
    if (trace_on) [[unlikely]] trace_print_text(text);
  }
}

// The name of the register code in decode_state.selector ("PCR" for PC; nothing
// for the memory, none and undefined codes).
void print_register_name();

// "PSH" or "PUL", the stack register's name, " " and one text per register of the mask.
void trace_stack_text(bool push, uint8_t mask, bool on_s);
// "TFR " or "EXG ", the name of the register in decode_state.selector, and ",".
void trace_transfer_text(const char* operation);

// The opcode and the operand bytes of the instruction just decoded: operand1,
// operand2 and, for a prefixed long branch of four bytes, the third byte
// (called only while tracing).
void trace_bytes_column(uint8_t operand_count, uint8_t third);
// Keeps the word at the decoded ea for the operand text (called only while
// tracing, before the operation runs).
void trace_read_ea_word();
// Register suffix and operand text after the operation ran, then the register
// line with the values the instruction left (called only while tracing).
void trace_operand_text();
