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

inline uint8_t fetch_byte() {
  uint8_t value = bus_read(cpu.pc);
  cpu.pc = static_cast<uint16_t>(cpu.pc + 1);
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

inline int32_t fetch_signed_word() {
  uint8_t high = fetch_byte();
  return static_cast<int16_t>(high << 8 | fetch_byte());
}

// The effective address of an indexed post-byte, with the register's
// pre-decrement or post-increment; adds the extra cycles to cycles. Worked out
// in locals: a decode field read back right after a store through the index
// register would wait for that store. The fields that describe the form are
// read by the trace alone, so they are stored only while tracing.
inline uint16_t indexed_address(uint8_t post, uint32_t& cycles) {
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
      case 0x8: offset = static_cast<int8_t>(fetch_byte()); break;
      case 0x9: offset = fetch_signed_word(); break;
      case 0xB: offset = cpu.d; break;
      case 0xC:
        offset = static_cast<int8_t>(fetch_byte());
        index_code = INDEX_PCR;
        ds.index_scratch = cpu.pc;
        index_reg = &ds.index_scratch;
        break;
      case 0xD:
        offset = fetch_signed_word();
        index_code = INDEX_PCR;
        ds.index_scratch = cpu.pc;
        index_reg = &ds.index_scratch;
        break;
      case 0xF:
        offset = fetch_signed_word();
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
  if (trace_on) [[unlikely]] {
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

// A row as the operations see it at compile time.
template <uint8_t Prefix, uint8_t Opcode>
struct Row {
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

// Decodes the instruction of the row whose opcode (after any prefix)
// cpu_execute left in decode_state and runs Operation on it; leaves its
// cycle count in decode_state.cycles.
template <uint8_t Prefix, uint8_t Opcode, void (*Operation)()>
inline void execute_row() {
  constexpr const OpcodeEntry& entry = row_entry(Prefix, Opcode);
  constexpr DecodeState adjusted = adjusted_row(Prefix, Opcode);
  constexpr bool page2 = Prefix == kPage2Prefix;
  // Operand bytes: a page-2 prefix widens a relative offset by one byte.
  constexpr uint8_t length = entry.length + (page2 && entry.mode == MODE_RELATIVE ? 1 : 0);
  DecodeState& ds = decode_state;

  // The operand bytes are kept in locals and the word built from them: reading
  // the word back from the two bytes just stored would stall the host.
  uint8_t first;
  uint8_t second;
  uint8_t third = 0;
  if constexpr (length >= 2) {
    first = fetch_byte();
    ds.operand1 = first;
  } else {
    first = ds.operand1;
  }
  if constexpr (length >= 3) {
    second = fetch_byte();
    ds.operand2 = second;
    if constexpr (length == 4) third = fetch_byte();
  } else {
    second = ds.operand2;
  }
  const uint16_t operand_word = static_cast<uint16_t>(first << 8 | second);
  if (trace_on) [[unlikely]] trace_bytes_column(static_cast<uint8_t>(length - 1), third);

  // A program can read the immediate slot back. The operations take an
  // immediate operand from operand_word, which holds the same bytes (no other
  // row's operation reads operand_word before writing it).
  if constexpr (entry.mode == MODE_IMMEDIATE) {
    bus.address_space[kImmediateSlot] = first;
    if constexpr (adjusted.selector <= SEL_PC) bus.address_space[kImmediateSlot + 1] = second;
    ds.operand_word = operand_word;
  }
  ds.page2 = page2;
  ds.page3 = Prefix == kPage3Prefix;
  ds.operation = adjusted.operation;
  ds.selector = adjusted.selector;
  select_row_operand<adjusted.selector>(ds);
  ds.entry = &entry;

  uint32_t cycles = entry.cycles;
  if constexpr (entry.mode == MODE_IMMEDIATE) {
    ds.ea = kImmediateSlot;
  } else if constexpr (entry.mode == MODE_DIRECT) {
    ds.ea = static_cast<uint16_t>(cpu.dp << 8 | first);
  } else if constexpr (entry.mode == MODE_EXTENDED) {
    ds.ea = operand_word;
  } else if constexpr (entry.mode == MODE_RELATIVE) {
    if constexpr (page2 || Opcode == 0x16 || Opcode == 0x17) {
      ds.ea = static_cast<uint16_t>(cpu.pc + operand_word);
    } else {
      ds.ea = static_cast<uint16_t>(cpu.pc + static_cast<int8_t>(first));
    }
  } else if constexpr (entry.mode == MODE_INDEXED) {
    ds.ea = indexed_address(first, cycles);
  }  // inherent and none keep the previous ea
  ds.cycles = cycles;
  // The word at ea is shown by the trace only, so it is read only while tracing.
  if (trace_on) [[unlikely]] trace_read_ea_word();
  ds.next_pc = cpu.pc;

  Operation();

  if (trace_on) [[unlikely]] trace_operand_text();
}

// A row's routine for cpu_execute. Flattened: the operation, the operand
// fetches and the memory accesses are compiled into it.
template <uint8_t Prefix, uint8_t Opcode, void (*Operation)()>
[[gnu::flatten]] void run_row() {
  execute_row<Prefix, Opcode, Operation>();
}

// The body of cpu_fetch_opcode, which the main loop's instructions run back
// to back also use.
inline uint8_t fetch_next_opcode() {
  decode_state.opcode = fetch_byte();
  return decode_state.opcode;
}
