// The decoding of one opcode row, made at compile time from its row of
// opcode_table: operand bytes, effective address, selected register and base
// cycles, then the row's operation. Each row, with and without a page prefix,
// becomes one routine for cpu_execute (cpu_operations.cpp makes them, with
// the operations of core/cpu_operation_templates.h), and the main loop
// compiles the unprefixed rows into its back-to-back loop from the same
// template, so the decoder's choices by mode, length and register are made
// once per row instead of once per instruction. Traced and untraced
// instructions run the same code; the trace hooks cost one flag test each.
#pragma once
#include <cstdint>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_opcode_table.h"
#include "core/cpu_operations.h"
#include "core/cpu_state.h"
#include "core/cpu_trace_hooks.h"
#include "core/machine.h"
#include "core/memory_map.h"

// ---- Registers by selector code. ----

inline constexpr uint16_t* kReg16[16] = {&cpu.d, &cpu.x, &cpu.y, &cpu.u, &cpu.s, &cpu.pc};
inline constexpr uint8_t* kReg8[16] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &cpu.a,  &cpu.b,  nullptr, &cpu.dp};

// The selector codes with an entry in kReg8.
constexpr bool names_reg8(uint8_t selector) {
  return selector == SEL_A || selector == SEL_B || selector == SEL_DP;
}

// Reads the byte at pc and steps pc past it. The main loop's instructions run
// back to back keep the program counter in a local, which it passes here;
// cpu_execute passes cpu.pc itself.
inline uint8_t fetch_byte(uint16_t& pc) {
  uint8_t value = bus_read(pc);
  pc = static_cast<uint16_t>(pc + 1);
  return value;
}

// ---- Indexed addressing ----

// Indexed post-byte forms with bit 7 set, by low nibble.
struct IndexedForm {
  uint8_t postinc, predec, cycles;
};
inline constexpr IndexedForm kIndexedForms[16] = {
    {1, 0, 2}, {2, 0, 3}, {0, 1, 2}, {0, 2, 3},  // ,R+ ,R++ ,-R ,--R
    {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0},  // ,R B,R A,R (undefined: ,R)
    {0, 0, 1}, {0, 0, 4}, {0, 0, 0}, {0, 0, 4},  // n8,R n16,R (undefined: ,R) D,R
    {0, 0, 1}, {0, 0, 5}, {0, 0, 0}, {0, 0, 2},  // n8,PCR n16,PCR (undefined: ,R) [n]
};
inline constexpr uint8_t kIndirectCycles = 3;

inline int32_t fetch_signed_word(uint16_t& pc) {
  uint8_t high = fetch_byte(pc);
  return static_cast<int16_t>(high << 8 | fetch_byte(pc));
}

// The effective address of an indexed post-byte, with the register's
// pre-decrement or post-increment; adds the extra cycles to cycles. Worked out
// in locals: a decode field read back right after a store through the index
// register would wait for that store. The fields that describe the form are
// read by the trace alone, so they are stored only while tracing.
template <bool Traced>
inline uint16_t indexed_address(uint8_t post, uint32_t& cycles, uint16_t& pc) {
  DecodeState& ds = decode_state;
  static uint16_t* const index_regs[4] = {&cpu.x, &cpu.y, &cpu.u, &cpu.s};
  uint8_t index_code = (post >> 5) & 3;
  uint16_t* index_reg = index_regs[index_code];
  const uint8_t nibble = post & 0x0F;
  int32_t offset = 0;
  uint8_t predec = 0;
  uint8_t postinc = 0;
  bool indirect = false;
  if (!(post & 0x80)) {
    offset = (post & 0x10) ? nibble - 16 : nibble;
    cycles += 1;
  } else {
    indirect = post & 0x10;
    const IndexedForm& form = kIndexedForms[nibble];
    postinc = form.postinc;
    predec = form.predec;
    cycles += form.cycles;
    switch (nibble) {
      case 0x5: offset = static_cast<int8_t>(cpu.b); break;
      case 0x6: offset = static_cast<int8_t>(cpu.a); break;
      case 0x8: offset = static_cast<int8_t>(fetch_byte(pc)); break;
      case 0x9: offset = fetch_signed_word(pc); break;
      case 0xB: offset = cpu.d; break;
      case 0xC:
        offset = static_cast<int8_t>(fetch_byte(pc));
        index_code = INDEX_PCR;
        ds.index_scratch = pc;
        index_reg = &ds.index_scratch;
        break;
      case 0xD:
        offset = fetch_signed_word(pc);
        index_code = INDEX_PCR;
        ds.index_scratch = pc;
        index_reg = &ds.index_scratch;
        break;
      case 0xF:
        offset = fetch_signed_word(pc);
        index_code = INDEX_NONE;
        ds.index_scratch = 0;
        index_reg = &ds.index_scratch;
        indirect = true;
        break;
      default: break;
    }
  }
  const uint16_t base = static_cast<uint16_t>(*index_reg - predec);
  uint16_t ea = static_cast<uint16_t>(base + offset);
  *index_reg = static_cast<uint16_t>(base + postinc);
  if (indirect) {
    ea = read_word(ea);
    cycles += kIndirectCycles;
  }
  if (Traced && trace_on) [[unlikely]] {
    ds.index_code = index_code;
    ds.index_reg = index_reg;
    ds.nibble = nibble;
    ds.offset = offset;
    ds.predec = predec;
    ds.postinc = postinc;
    ds.indirect = indirect;
  }
  return ea;
}

// ---- One row ----

inline constexpr uint8_t kPage2Prefix = 0x10;
inline constexpr uint8_t kPage3Prefix = 0x11;

// The row an opcode runs behind a prefix (0 for none): a prefix followed by
// another prefix is an illegal opcode.
constexpr const OpcodeEntry& row_entry(uint8_t prefix, uint8_t opcode) {
  const bool second_prefix = prefix != 0 && (opcode == kPage2Prefix || opcode == kPage3Prefix);
  return second_prefix ? opcode_map::kIllegal : opcode_table[opcode];
}

// The row's operation and selector after the prefix's adjustments.
constexpr DecodeState adjusted_row(uint8_t prefix, uint8_t opcode) {
  DecodeState ds;
  ds.opcode = opcode;
  ds.page2 = prefix == kPage2Prefix;
  ds.page3 = prefix == kPage3Prefix;
  ds.operation = row_entry(prefix, opcode).operation;
  ds.selector = row_entry(prefix, opcode).selector;
  if (prefix != 0) apply_page_adjustments(ds);
  return ds;
}

// The operations that read their post-byte from decode_state.operand1.
constexpr bool takes_post_byte(uint8_t operation) {
  return operation == OP_PSH || operation == OP_PUL || operation == OP_CWAI || operation == OP_TFR ||
         operation == OP_EXG;
}

// A row as the operations see it at compile time; Traced for the form with
// the trace hooks.
template <uint8_t Prefix, uint8_t Opcode, bool Traced>
struct Row {
  static constexpr bool traced = Traced;
  static constexpr uint8_t opcode = Opcode;
  static constexpr bool page2 = Prefix == kPage2Prefix;
  static constexpr bool page3 = Prefix == kPage3Prefix;
  static constexpr uint8_t mode = row_entry(Prefix, Opcode).mode;
  static constexpr uint8_t selector = adjusted_row(Prefix, Opcode).selector;
  static constexpr uint8_t operation = adjusted_row(Prefix, Opcode).operation;
};

// operand_read and operand_write for a selector known at compile time:
// memory at ea, CC, or the register select_operand left in reg8.
template <uint8_t Selector>
inline void selected_operand_read() {
  DecodeState& ds = decode_state;
  if constexpr (Selector == SEL_MEM) {
    ds.value8 = bus_read(ds.ea);
  } else if constexpr (Selector == SEL_CC) {
    ds.value8 = cc_pack();
  } else if constexpr (names_reg8(Selector)) {
    ds.value8 = *kReg8[Selector];
  } else {
    ds.value8 = *ds.reg8;
  }
}

template <uint8_t Selector>
inline void selected_operand_write() {
  DecodeState& ds = decode_state;
  if constexpr (Selector == SEL_MEM) {
    bus_write(ds.ea, ds.value8);
  } else if constexpr (Selector == SEL_CC) {
    cc_unpack(ds.value8);
  } else if constexpr (names_reg8(Selector)) {
    *kReg8[Selector] = ds.value8;
  } else {
    *ds.reg8 = ds.value8;
  }
}

// What select_operand does for the row's selector.
template <uint8_t Selector>
inline void select_row_operand(DecodeState& ds) {
  if constexpr (Selector <= SEL_PC) {
    ds.reg16 = kReg16[Selector];
    ds.is_wide = true;
  } else {
    ds.is_wide = false;
    if constexpr (names_reg8(Selector)) ds.reg8 = kReg8[Selector];
  }
}

// The operations that reach the program counter only through cpu.pc: by a
// register code, a stack mask, a vector or reset.
constexpr bool sets_cpu_pc(uint8_t operation) {
  return operation == OP_EXG || operation == OP_TFR || operation == OP_PUL || operation == OP_RTI ||
         operation == OP_SWI || operation == OP_RESET;
}

// The operations that add the bytes they move to decode_state.cycles.
constexpr bool counts_moved_bytes(uint8_t operation) {
  return operation == OP_PSH || operation == OP_PUL || operation == OP_RTI || operation == OP_SWI;
}

// Decodes the instruction of the row whose opcode (after any prefix) was
// fetched from before pc and runs Operation on it; leaves pc after the
// instruction and returns its cycle count, which the traced form also leaves
// in decode_state.cycles. cpu.pc holds the address after the operand bytes
// while Operation runs, for what it calls, and in the untraced form after it
// too (see below).
template <uint8_t Prefix, uint8_t Opcode, void (*Operation)(uint16_t&), bool Traced>
inline uint32_t execute_row(uint16_t& pc) {
  constexpr const OpcodeEntry& entry = row_entry(Prefix, Opcode);
  constexpr DecodeState adjusted = adjusted_row(Prefix, Opcode);
  constexpr bool page2 = Prefix == kPage2Prefix;
  // Operand bytes: a page-2 prefix widens a relative offset by one byte.
  constexpr uint8_t length = entry.length + (page2 && entry.mode == MODE_RELATIVE ? 1 : 0);
  DecodeState& ds = decode_state;

  // The operand bytes are kept in locals and the word built from them: reading
  // the word back from the two bytes just stored would stall the host.
  uint8_t first = 0;
  uint8_t second = 0;
  uint8_t third = 0;
  if constexpr (length >= 2) first = fetch_byte(pc);
  if constexpr (length >= 3) second = fetch_byte(pc);
  if constexpr (length == 4) third = fetch_byte(pc);
  const uint16_t operand_word = static_cast<uint16_t>(first << 8 | second);

  // The traced form fills in the whole decode record for the trace and the
  // monitor. Instructions run back to back write only what their operation
  // reads back from it (the post-byte, the stack register): every store costs
  // the host time on every instruction.
  if constexpr (Traced || takes_post_byte(adjusted.operation)) ds.operand1 = first;
  if constexpr (Traced || adjusted.operation == OP_PSH || adjusted.operation == OP_PUL) {
    ds.selector = adjusted.selector;
    select_row_operand<adjusted.selector>(ds);
  }
  if constexpr (Traced) {
    ds.operand2 = second;
    ds.page2 = page2;
    ds.page3 = Prefix == kPage3Prefix;
    ds.operation = adjusted.operation;
    ds.entry = &entry;
    if (trace_on) [[unlikely]] trace_bytes_column(static_cast<uint8_t>(length - 1), third);
  }

  // A program can read the immediate slot back. The operations take an
  // immediate operand from operand_word, which holds the same bytes (no other
  // row's operation reads operand_word before writing it).
  if constexpr (entry.mode == MODE_IMMEDIATE) {
    bus.address_space[kImmediateSlot] = first;
    if constexpr (adjusted.selector <= SEL_PC) bus.address_space[kImmediateSlot + 1] = second;
    ds.operand_word = operand_word;
  }

  uint32_t cycles = entry.cycles;
  if constexpr (entry.mode == MODE_IMMEDIATE) {
    ds.ea = kImmediateSlot;
  } else if constexpr (entry.mode == MODE_DIRECT) {
    ds.ea = static_cast<uint16_t>(cpu.dp << 8 | first);
  } else if constexpr (entry.mode == MODE_EXTENDED) {
    ds.ea = operand_word;
  } else if constexpr (entry.mode == MODE_RELATIVE) {
    if constexpr (page2 || Opcode == 0x16 || Opcode == 0x17) {
      ds.ea = static_cast<uint16_t>(pc + operand_word);
    } else {
      ds.ea = static_cast<uint16_t>(pc + static_cast<int8_t>(first));
    }
  } else if constexpr (entry.mode == MODE_INDEXED) {
    ds.ea = indexed_address<Traced>(first, cycles, pc);
  }  // inherent and none keep the previous ea
  if constexpr (Traced || counts_moved_bytes(adjusted.operation)) ds.cycles = cycles;
  // The word at ea is shown by the trace only, so it is read only while tracing.
  if (Traced && trace_on) [[unlikely]] trace_read_ea_word();
  // The untraced form leaves the address after the operand bytes in cpu.pc
  // for the monitor, where the main loop takes it when it is left, instead
  // of storing it twice on every instruction.
  if constexpr (Traced) ds.next_pc = pc;
  const uint16_t next_pc = pc;
  cpu.pc = pc;

  Operation(pc);
  if constexpr (!Traced && sets_cpu_pc(adjusted.operation)) cpu.pc = next_pc;

  if (Traced && trace_on) [[unlikely]] {
    cpu.pc = pc;
    trace_operand_text();
  }
  if constexpr (Traced || counts_moved_bytes(adjusted.operation)) return ds.cycles;
  return cycles;
}

// A row's routine: from the address after its opcode to the address after
// the instruction. Flattened: the operation, the operand fetches and the
// memory accesses are compiled into it, with the program counter in a
// register instead of the machine record, where each instruction would wait
// for the previous one's store of it. Made twice from the same template:
// with the trace hooks for cpu_execute, and without them for the main loop's
// instructions run back to back, which run only while tracing is off.
template <uint8_t Prefix, uint8_t Opcode, void (*Operation)(uint16_t&), bool Traced>
[[gnu::flatten]] uint16_t run_row(uint16_t pc) {
  const uint32_t cycles = execute_row<Prefix, Opcode, Operation, Traced>(pc);
  if constexpr (!Traced) decode_state.cycles = cycles;
  return pc;
}

// The instruction of opcode, its program counter after the opcode passed in
// and the one after the instruction returned (cpu.pc is left as the
// operation left it). A page prefix reads the opcode after it.
template <bool Traced>
inline uint16_t execute_opcode(uint8_t opcode, uint16_t pc) {
  const std::array<RowRoutine, 256>* routines = Traced ? traced_row_routines : untraced_row_routines;
  if (opcode != kPage2Prefix && opcode != kPage3Prefix) [[likely]] return routines[0][opcode](pc);
  const uint8_t prefixed = fetch_byte(pc);
  if constexpr (Traced) decode_state.opcode = prefixed;
  return routines[opcode == kPage2Prefix ? 1 : 2][prefixed](pc);
}
