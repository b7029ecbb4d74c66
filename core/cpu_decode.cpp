/*
 * Runs one instruction in two steps: cpu_fetch_opcode stores the byte at pc in decode_state, then
 * cpu_execute runs that opcode from pc and takes the pc it returns, so the fetch must come first.
 * The helpers read and write whichever register decode_state.selector names.
 */
#include "core/cpu_decode.h"

#include <array>

#include "core/address_space.h"
#include "core/cpu_operations.h"
#include "core/cpu_rows.h"
#include "core/cpu_state.h"
#include "core/cpu_trace_hooks.h"
#include "core/main_loop.h"
#include "core/machine.h"
#include "core/memory_map.h"

// Selectors up to SEL_PC name 16-bit registers. Any other selector is 8-bit, and reg8 keeps its
// previous pointer when kReg8 has none for it.
void select_operand() {
  DecodeState& ds = decode_state;
  uint8_t sel = ds.selector;
  if (sel <= SEL_PC) {
    ds.reg16 = kReg16[sel];
    ds.is_wide = true;
    return;
  }
  ds.is_wide = false;
  if (sel < 16 && kReg8[sel]) ds.reg8 = kReg8[sel];
}

void operand_read() {
  switch (decode_state.selector) {
    case SEL_MEM: selected_operand_read<SEL_MEM>(); break;
    case SEL_CC: selected_operand_read<SEL_CC>(); break;
    default: selected_operand_read<SEL_NONE>(); break;
  }
}

void operand_write() {
  switch (decode_state.selector) {
    case SEL_MEM: selected_operand_write<SEL_MEM>(); break;
    case SEL_CC: selected_operand_write<SEL_CC>(); break;
    default: selected_operand_write<SEL_NONE>(); break;
  }
}

// An 8-bit register read as a word gets $FF above it, so A=$12 gives $FF12. Other selectors give
// $FFFF.
void reg8_read_wide() {
  DecodeState& ds = decode_state;
  uint8_t sel = ds.selector;
  if (sel == SEL_A || sel == SEL_B || sel == SEL_DP) {
    ds.operand_word = static_cast<uint16_t>(0xFF00 | *ds.reg8);
  } else if (sel == SEL_CC) {
    ds.operand_word = static_cast<uint16_t>(0xFF00 | cc_pack());
  } else {
    ds.operand_word = 0xFFFF;
  }
}

// Selectors other than A, B, DP and CC write nothing.
void reg8_write() {
  DecodeState& ds = decode_state;
  uint8_t sel = ds.selector;
  if (sel == SEL_A || sel == SEL_B || sel == SEL_DP) {
    *ds.reg8 = ds.value8;
  } else if (sel == SEL_CC) {
    cc_unpack(ds.value8);
  }
}

uint8_t cpu_fetch_opcode() {
  decode_state.opcode = fetch_byte(cpu.pc);
  return decode_state.opcode;
}

void cpu_execute() { cpu.pc = execute_opcode<true>(decode_state.opcode, cpu.pc); }

void cpu_reset() {
  cpu.pc = read_word(kResetVector);
  cpu.dp = 0;
  cpu.f = 1;
  cpu.i = 1;
}
