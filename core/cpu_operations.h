// The MC6809 operation routines, the stack transfers and interrupt acceptance.
#pragma once
#include "core/cpu_decode.h"

using OperationHandler = void (*)();

// One routine per Operation, in the order of the enum; each works on cpu and decode_state.
extern const OperationHandler operation_handlers[kOperationCount];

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
