// The MC6809 instruction decoder: the opcode table, the per-instruction
// decode record, operand access for the operation routines, and reset.
#pragma once
#include <array>
#include <cstdint>

#include "core/cpu_registers.h"

// The operation of an opcode row.
enum Operation : uint8_t {
  OP_ABX, OP_ADC, OP_ADD8, OP_ADD16, OP_AND, OP_ASR, OP_BIT, OP_CLR, OP_CMP8, OP_CMP16,
  OP_COM, OP_CWAI, OP_DAA, OP_DEC, OP_EOR, OP_EXG, OP_INC, OP_BRANCH, OP_LD8, OP_LD16,
  OP_LEA, OP_LSL, OP_LSR, OP_MUL, OP_NEG, OP_NOP, OP_OR, OP_PSH, OP_PUL, OP_ROL,
  OP_ROR, OP_RTI, OP_RTS, OP_SBC, OP_SEX, OP_ST8, OP_ST16, OP_SUB8, OP_SUB16, OP_SWI,
  OP_SYNC, OP_TFR, OP_TST, OP_RESET, OP_ILLEGAL,
};
constexpr int kOperationCount = OP_ILLEGAL + 1;

enum AddrMode : uint8_t {
  MODE_IMMEDIATE, MODE_DIRECT, MODE_INDEXED, MODE_RELATIVE, MODE_EXTENDED, MODE_INHERENT, MODE_NONE,
};

// Register codes of the TFR/EXG post-byte; the two codes the processor leaves
// undefined there (6 and 7) stand for the memory operand and for nothing.
enum OperandSel : uint8_t {
  SEL_D, SEL_X, SEL_Y, SEL_U, SEL_S, SEL_PC, SEL_MEM, SEL_NONE, SEL_A, SEL_B, SEL_CC, SEL_DP,
};

struct OpcodeEntry {
  uint8_t operation;
  uint8_t mode;
  uint8_t selector;
  uint8_t cycles;  // base cycles
  uint8_t length;  // opcode and operand bytes; no prefix, no extra indexed offset bytes
};

// Trace codes of the indexed register.
enum IndexCode : uint8_t { INDEX_X, INDEX_Y, INDEX_U, INDEX_S, INDEX_PCR, INDEX_NONE };

// The fields each row sets to its own constants come first, side by side, so
// that the compiler stores them together.
struct DecodeState {
  uint8_t opcode = 0;  // after any prefix
  bool page2 = false;
  bool page3 = false;
  uint8_t operation = 0;
  uint8_t selector = 0;
  bool is_wide = false;
  const OpcodeEntry* entry = nullptr;
  uint8_t operand1 = 0;
  uint8_t operand2 = 0;
  uint16_t operand_word = 0;  // an immediate operand; also the 16-bit working value of TFR and EXG
  uint16_t* reg16 = nullptr;
  uint8_t* reg8 = nullptr;
  uint8_t value8 = 0;
  uint16_t ea = 0;
  uint16_t index_scratch = 0;  // the base word of the PC-relative and extended-indirect forms
  // The indexed form, for the trace (set only while tracing).
  uint16_t* index_reg = nullptr;
  uint8_t index_code = 0;
  uint8_t predec = 0;
  uint8_t postinc = 0;
  bool indirect = false;
  int32_t offset = 0;
  uint8_t nibble = 0;
  uint32_t cycles = 0;
  uint16_t next_pc = 0;
  uint16_t ea_word = 0;      // the word at ea before the operation ran (trace only)
  uint16_t return_addr = 0;  // pushed by the latest BSR, LBSR or JSR
  bool waits_for_interrupt = false;  // CWAI or SYNC ran: the main loop ends the field
};

// Reads the opcode at pc and steps pc past it.
uint8_t cpu_fetch_opcode();
// Decodes and runs the instruction whose opcode cpu_fetch_opcode left in decode_state;
// leaves its cycle count in decode_state.cycles.
void cpu_execute();
// Processor reset: pc from the reset vector, DP = 0, F = I = 1; nothing else changes.
void cpu_reset();

// Applies the page-2 or page-3 prefix in ds (page2, page3, opcode) to ds.operation
// and ds.selector: CMPD, CMPU, CMPY, CMPS, LDY/STY and LDS/STS. The assembler
// names its prefixed instructions with it, and the decoder makes its rows with it.
constexpr void apply_page_adjustments(DecodeState& ds) {
  if (ds.operation == OP_SUB16 && ds.selector == SEL_D) {
    if (ds.page2) {
      ds.operation = OP_CMP16;
    } else if (ds.page3) {
      ds.operation = OP_CMP16;
      ds.selector = SEL_U;
    }
  }
  if (ds.selector == SEL_U && ds.opcode > 0x40 && ds.page2) ds.selector = SEL_S;
  if (ds.selector == SEL_X && ds.opcode > 0x40 && (ds.page2 || ds.page3)) ds.selector = SEL_Y;
  if (ds.selector == SEL_Y && ds.operation == OP_CMP16 && ds.page3) ds.selector = SEL_S;
}

// Points reg16 or reg8 at the register that decode_state.selector names.
void select_operand();
// value8 from (or back to) the selected 8-bit operand: memory at ea, CC, or reg8.
void operand_read();
void operand_write();
// For TFR and EXG: operand_word = $FF00 + the selected 8-bit register, $FFFF for no register.
void reg8_read_wide();
// For TFR and EXG: value8 into the selected 8-bit register; codes naming none are not written.
void reg8_write();
