// The MC6809 operation routines, the stack transfers and interrupt acceptance.
#pragma once
#include <array>

#include "core/cpu_decode.h"

// The routine of each opcode row (core/cpu_rows.h): its decoding, then its
// operation, from the address after the opcode to the address after the
// instruction. Rows without a prefix, behind the page-2 prefix and behind the
// page-3 prefix; with the trace hooks, and without them for instructions
// run while tracing is off.
using RowRoutine = uint16_t (*)(uint16_t pc);
extern const std::array<RowRoutine, 256> traced_row_routines[3];
extern const std::array<RowRoutine, 256> untraced_row_routines[3];

// Push or pull the registers of the mask in decode_state.operand1 on the stack
// register that decode_state.selector names (SEL_S or SEL_U, reg16 already
// selected); one cycle is added per byte moved.
void push_registers();
void pull_registers();

// Accepts the field interrupt: stacks every register with E = 1, sets I and
// jumps through the IRQ vector at $FFF8.
void cpu_irq();

// Accepts the cartridge's fast interrupt: stacks PC and CC with E = 0, sets F
// and I and jumps through the FIRQ vector at $FFF6.
void cpu_firq();
