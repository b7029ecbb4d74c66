#include "core/cpu_decode.h"

#include <array>

#include "core/address_space.h"
#include "core/cpu_operations.h"
#include "core/cpu_state.h"
#include "core/cpu_trace_hooks.h"
#include "core/main_loop.h"
#include "core/machine.h"
#include "core/memory_map.h"

namespace {


constexpr OpcodeEntry kIllegal{OP_ILLEGAL, MODE_NONE, SEL_NONE, 1, 1};

// ---- The opcode table, built from the three groups of the opcode map. ----

// Rows $00-$0F and $40-$7F: operation by low nibble (kIllegal's operation marks a gap).
constexpr uint8_t kReadModifyWriteOps[16] = {
    OP_NEG, OP_ILLEGAL, OP_ILLEGAL, OP_COM, OP_LSR, OP_ILLEGAL, OP_ROR, OP_ASR,
    OP_LSL, OP_ROL,     OP_DEC,     OP_ILLEGAL, OP_INC, OP_TST, OP_BRANCH, OP_CLR,
};

struct ReadModifyWriteGroup {
  uint8_t high_nibble, mode, selector, cycles, length;
  bool has_jmp;
};
constexpr ReadModifyWriteGroup kReadModifyWriteGroups[] = {
    {0x0, MODE_DIRECT, SEL_MEM, 6, 2, true},   {0x4, MODE_INHERENT, SEL_A, 2, 1, false},
    {0x5, MODE_INHERENT, SEL_B, 2, 1, false},  {0x6, MODE_INDEXED, SEL_MEM, 6, 2, true},
    {0x7, MODE_EXTENDED, SEL_MEM, 7, 3, true},
};
constexpr uint8_t kJmpCycles = 3;

// Rows $10-$3F one by one.
constexpr OpcodeEntry kRows10To3F[0x30] = {
    /* $10 page 2 prefix */ {OP_INC, MODE_NONE, SEL_NONE, 1, 1},
    /* $11 page 3 prefix */ {OP_BRANCH, MODE_NONE, SEL_NONE, 1, 1},
    /* $12 NOP  */ {OP_NOP, MODE_INHERENT, SEL_NONE, 2, 1},
    /* $13 SYNC */ {OP_SYNC, MODE_INHERENT, SEL_NONE, 2, 1},
    kIllegal, kIllegal,
    /* $16 LBRA */ {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 5, 3},
    /* $17 LBSR */ {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 9, 3},
    kIllegal,
    /* $19 DAA   */ {OP_DAA, MODE_INHERENT, SEL_NONE, 2, 1},
    /* $1A ORCC  */ {OP_OR, MODE_IMMEDIATE, SEL_CC, 3, 2},
    kIllegal,
    /* $1C ANDCC */ {OP_AND, MODE_IMMEDIATE, SEL_CC, 3, 2},
    /* $1D SEX   */ {OP_SEX, MODE_INHERENT, SEL_NONE, 2, 1},
    /* $1E EXG   */ {OP_EXG, MODE_INHERENT, SEL_NONE, 8, 2},
    /* $1F TFR   */ {OP_TFR, MODE_INHERENT, SEL_NONE, 7, 2},
    /* $20-$2F branches */
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2}, {OP_BRANCH, MODE_RELATIVE, SEL_NONE, 3, 2},
    /* $30 LEAX */ {OP_LEA, MODE_INDEXED, SEL_X, 4, 2},
    /* $31 LEAY */ {OP_LEA, MODE_INDEXED, SEL_Y, 4, 2},
    /* $32 LEAS */ {OP_LEA, MODE_INDEXED, SEL_S, 4, 2},
    /* $33 LEAU */ {OP_LEA, MODE_INDEXED, SEL_U, 4, 2},
    /* $34 PSHS */ {OP_PSH, MODE_INHERENT, SEL_S, 5, 2},
    /* $35 PULS */ {OP_PUL, MODE_INHERENT, SEL_S, 5, 2},
    /* $36 PSHU */ {OP_PSH, MODE_INHERENT, SEL_U, 5, 2},
    /* $37 PULU */ {OP_PUL, MODE_INHERENT, SEL_U, 5, 2},
    kIllegal,
    /* $39 RTS   */ {OP_RTS, MODE_INHERENT, SEL_NONE, 5, 1},
    /* $3A ABX   */ {OP_ABX, MODE_INHERENT, SEL_NONE, 3, 1},
    /* $3B RTI   */ {OP_RTI, MODE_INHERENT, SEL_NONE, 6, 1},
    /* $3C CWAI  */ {OP_CWAI, MODE_INHERENT, SEL_CC, 21, 2},
    /* $3D MUL   */ {OP_MUL, MODE_INHERENT, SEL_NONE, 11, 1},
    /* $3E RESET */ {OP_RESET, MODE_INHERENT, SEL_NONE, 1, 1},
    /* $3F SWI   */ {OP_SWI, MODE_INHERENT, SEL_NONE, 19, 1},
};

// Rows $80-$FF: operation and selector by low nibble, for $80-$BF and $C0-$FF.
enum AccumulatorClass : uint8_t { CLASS_8BIT, CLASS_16BIT_ARITH, CLASS_16BIT_LOAD_STORE, CLASS_JSR };
struct AccumulatorColumn {
  uint8_t operation, selector, op_class;
};
constexpr AccumulatorColumn kAccumulatorColumns[2][16] = {
    {
        {OP_SUB8, SEL_A, CLASS_8BIT}, {OP_CMP8, SEL_A, CLASS_8BIT}, {OP_SBC, SEL_A, CLASS_8BIT},
        {OP_SUB16, SEL_D, CLASS_16BIT_ARITH}, {OP_AND, SEL_A, CLASS_8BIT}, {OP_BIT, SEL_A, CLASS_8BIT},
        {OP_LD8, SEL_A, CLASS_8BIT}, {OP_ST8, SEL_A, CLASS_8BIT}, {OP_EOR, SEL_A, CLASS_8BIT},
        {OP_ADC, SEL_A, CLASS_8BIT}, {OP_OR, SEL_A, CLASS_8BIT}, {OP_ADD8, SEL_A, CLASS_8BIT},
        {OP_CMP16, SEL_X, CLASS_16BIT_ARITH}, {OP_BRANCH, SEL_NONE, CLASS_JSR},
        {OP_LD16, SEL_X, CLASS_16BIT_LOAD_STORE}, {OP_ST16, SEL_X, CLASS_16BIT_LOAD_STORE},
    },
    {
        {OP_SUB8, SEL_B, CLASS_8BIT}, {OP_CMP8, SEL_B, CLASS_8BIT}, {OP_SBC, SEL_B, CLASS_8BIT},
        {OP_ADD16, SEL_D, CLASS_16BIT_ARITH}, {OP_AND, SEL_B, CLASS_8BIT}, {OP_BIT, SEL_B, CLASS_8BIT},
        {OP_LD8, SEL_B, CLASS_8BIT}, {OP_ST8, SEL_B, CLASS_8BIT}, {OP_EOR, SEL_B, CLASS_8BIT},
        {OP_ADC, SEL_B, CLASS_8BIT}, {OP_OR, SEL_B, CLASS_8BIT}, {OP_ADD8, SEL_B, CLASS_8BIT},
        {OP_LD16, SEL_D, CLASS_16BIT_LOAD_STORE}, {OP_ST16, SEL_D, CLASS_16BIT_LOAD_STORE},
        {OP_LD16, SEL_U, CLASS_16BIT_LOAD_STORE}, {OP_ST16, SEL_U, CLASS_16BIT_LOAD_STORE},
    },
};
// Cycles by class (rows) and by the mode column: immediate, direct, indexed, extended.
constexpr uint8_t kAccumulatorCycles[4][4] = {{2, 4, 4, 5}, {4, 6, 6, 7}, {3, 5, 5, 6}, {0, 7, 7, 8}};
constexpr uint8_t kAccumulatorModes[4] = {MODE_IMMEDIATE, MODE_DIRECT, MODE_INDEXED, MODE_EXTENDED};
constexpr uint8_t kIllegalImmediateRows[] = {0x87, 0x8F, 0xC7, 0xCD, 0xCF};
constexpr uint8_t kBsrOpcode = 0x8D;
constexpr OpcodeEntry kBsrRow{OP_BRANCH, MODE_RELATIVE, SEL_NONE, 7, 2};

constexpr std::array<OpcodeEntry, 256> build_opcode_table() {
  std::array<OpcodeEntry, 256> table{};
  for (const ReadModifyWriteGroup& group : kReadModifyWriteGroups) {
    for (int low = 0; low < 16; ++low) {
      OpcodeEntry& row = table[group.high_nibble << 4 | low];
      uint8_t operation = kReadModifyWriteOps[low];
      if (operation == OP_ILLEGAL || (operation == OP_BRANCH && !group.has_jmp)) {
        row = kIllegal;
      } else if (operation == OP_BRANCH) {
        row = {OP_BRANCH, group.mode, SEL_MEM, kJmpCycles, group.length};
      } else {
        row = {operation, group.mode, group.selector, group.cycles, group.length};
      }
    }
  }
  for (int opcode = 0x10; opcode < 0x40; ++opcode) table[opcode] = kRows10To3F[opcode - 0x10];
  for (int opcode = 0x80; opcode < 0x100; ++opcode) {
    const AccumulatorColumn& column = kAccumulatorColumns[opcode >= 0xC0][opcode & 0x0F];
    int mode_column = (opcode >> 4) & 3;
    bool wide = column.selector <= SEL_PC;
    uint8_t length = mode_column == 3 ? 3 : (mode_column == 0 && wide) ? 3 : 2;
    table[opcode] = {column.operation, kAccumulatorModes[mode_column], column.selector,
                     kAccumulatorCycles[column.op_class][mode_column], length};
  }
  for (uint8_t opcode : kIllegalImmediateRows) table[opcode] = kIllegal;
  table[kBsrOpcode] = kBsrRow;
  return table;
}

// ---- Registers by selector code. ----

uint16_t* const kReg16[16] = {&cpu.d, &cpu.x, &cpu.y, &cpu.u, &cpu.s, &cpu.pc};
uint8_t* const kReg8[16] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &cpu.a,  &cpu.b,  nullptr, &cpu.dp};

inline uint8_t fetch_byte() {
  uint8_t value = bus_read(cpu.pc);
  cpu.pc = static_cast<uint16_t>(cpu.pc + 1);
  return value;
}

}  // namespace

// The page-2 and page-3 prefixes turn rows into CMPD, CMPU, CMPY, CMPS, LDY/STY and LDS/STS.
void apply_page_adjustments(DecodeState& ds) {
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

namespace {

// Indexed post-byte forms with bit 7 set, by low nibble.
struct IndexedForm {
  uint8_t postinc, predec, cycles;
};
constexpr IndexedForm kIndexedForms[16] = {
    {1, 0, 2}, {2, 0, 3}, {0, 1, 2}, {0, 2, 3},  // ,R+ ,R++ ,-R ,--R
    {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0},  // ,R B,R A,R (undefined: ,R)
    {0, 0, 1}, {0, 0, 4}, {0, 0, 0}, {0, 0, 4},  // n8,R n16,R (undefined: ,R) D,R
    {0, 0, 1}, {0, 0, 5}, {0, 0, 0}, {0, 0, 2},  // n8,PCR n16,PCR (undefined: ,R) [n]
};
constexpr uint8_t kIndirectCycles = 3;

inline int32_t fetch_signed_word() {
  uint8_t high = fetch_byte();
  return static_cast<int16_t>(high << 8 | fetch_byte());
}

void decode_indexed(DecodeState& ds) {
  static uint16_t* const index_regs[4] = {&cpu.x, &cpu.y, &cpu.u, &cpu.s};
  uint8_t post = ds.operand1;
  ds.index_code = (post >> 5) & 3;
  ds.index_reg = index_regs[ds.index_code];
  ds.nibble = post & 0x0F;
  ds.offset = 0;
  ds.predec = 0;
  ds.postinc = 0;
  ds.indirect = false;
  if (!(post & 0x80)) {
    ds.offset = (post & 0x10) ? ds.nibble - 16 : ds.nibble;
    ds.cycles += 1;
  } else {
    ds.indirect = post & 0x10;
    const IndexedForm& form = kIndexedForms[ds.nibble];
    ds.postinc = form.postinc;
    ds.predec = form.predec;
    ds.cycles += form.cycles;
    switch (ds.nibble) {
      case 0x5: ds.offset = static_cast<int8_t>(cpu.b); break;
      case 0x6: ds.offset = static_cast<int8_t>(cpu.a); break;
      case 0x8: ds.offset = static_cast<int8_t>(fetch_byte()); break;
      case 0x9: ds.offset = fetch_signed_word(); break;
      case 0xB: ds.offset = cpu.d; break;
      case 0xC:
        ds.offset = static_cast<int8_t>(fetch_byte());
        ds.index_code = INDEX_PCR;
        ds.index_scratch = cpu.pc;
        ds.index_reg = &ds.index_scratch;
        break;
      case 0xD:
        ds.offset = fetch_signed_word();
        ds.index_code = INDEX_PCR;
        ds.index_scratch = cpu.pc;
        ds.index_reg = &ds.index_scratch;
        break;
      case 0xF:
        ds.offset = fetch_signed_word();
        ds.index_code = INDEX_NONE;
        ds.index_scratch = 0;
        ds.index_reg = &ds.index_scratch;
        ds.indirect = true;
        break;
      default: break;
    }
  }
  uint16_t& reg = *ds.index_reg;
  reg = static_cast<uint16_t>(reg - ds.predec);
  ds.ea = static_cast<uint16_t>(reg + ds.offset);
  reg = static_cast<uint16_t>(reg + ds.postinc);
  if (ds.indirect) {
    ds.ea = read_word(ds.ea);
    ds.cycles += kIndirectCycles;
  }
}

}  // namespace

constexpr std::array<OpcodeEntry, 256> opcode_table = build_opcode_table();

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
  DecodeState& ds = decode_state;
  if (ds.selector == SEL_MEM) {
    ds.value8 = bus_read(ds.ea);
  } else if (ds.selector == SEL_CC) {
    ds.value8 = cc_pack();
  } else {
    ds.value8 = *ds.reg8;
  }
}

void operand_write() {
  DecodeState& ds = decode_state;
  if (ds.selector == SEL_MEM) {
    bus_write(ds.ea, ds.value8);
  } else if (ds.selector == SEL_CC) {
    cc_unpack(ds.value8);
  } else {
    *ds.reg8 = ds.value8;
  }
}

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
  decode_state.opcode = fetch_byte();
  return decode_state.opcode;
}

void cpu_execute() {
  DecodeState& ds = decode_state;
  ds.page2 = ds.opcode == 0x10;
  ds.page3 = ds.opcode == 0x11;
  const bool prefixed = ds.page2 || ds.page3;
  const OpcodeEntry* entry;
  if (!prefixed) [[likely]] {
    entry = &opcode_table[ds.opcode];
  } else {
    ds.opcode = fetch_byte();
    // A prefix followed by another prefix: the second one is an illegal opcode.
    bool second_prefix = ds.opcode == 0x10 || ds.opcode == 0x11;
    entry = second_prefix ? &kIllegal : &opcode_table[ds.opcode];
  }
  ds.entry = entry;

  // Operand bytes: a page-2 prefix widens a relative offset by one byte.
  uint8_t length = entry->length;
  if (ds.page2 && entry->mode == MODE_RELATIVE) ++length;
  // The operand bytes are kept in locals and the word built from them: reading
  // the word back from the two bytes just stored would stall the host.
  uint8_t first = ds.operand1;
  uint8_t second = ds.operand2;
  uint8_t third = 0;
  if (length >= 2) {
    first = fetch_byte();
    ds.operand1 = first;
    if (length >= 3) {
      second = fetch_byte();
      ds.operand2 = second;
      if (length == 4) third = fetch_byte();
    }
  }
  const uint16_t operand_word = static_cast<uint16_t>(first << 8 | second);
  if (trace_on) [[unlikely]] trace_bytes_column(static_cast<uint8_t>(length - 1), third);

  ds.selector = entry->selector;
  ds.operation = entry->operation;
  ds.cycles = entry->cycles;
  if (prefixed) [[unlikely]] apply_page_adjustments(ds);
  select_operand();
  ds.operand_word = operand_word;

  switch (entry->mode) {
    case MODE_IMMEDIATE:
      bus.address_space[kImmediateSlot] = first;
      if (ds.is_wide) bus.address_space[kImmediateSlot + 1] = second;
      ds.ea = kImmediateSlot;
      break;
    case MODE_DIRECT:
      ds.ea = static_cast<uint16_t>(cpu.dp << 8 | first);
      break;
    case MODE_EXTENDED:
      ds.ea = operand_word;
      break;
    case MODE_RELATIVE:
      if (ds.page2 || ds.opcode == 0x16 || ds.opcode == 0x17) {
        ds.ea = static_cast<uint16_t>(cpu.pc + operand_word);
      } else {
        ds.ea = static_cast<uint16_t>(cpu.pc + static_cast<int8_t>(first));
      }
      break;
    case MODE_INDEXED:
      decode_indexed(ds);
      break;
    default:  // inherent and none keep the previous ea
      break;
  }
  // The word at ea is shown by the trace only, so it is read only while tracing.
  if (trace_on && ds.ea < kTraceWordLimit) [[unlikely]] ds.ea_word = read_word(ds.ea);
  ds.next_pc = cpu.pc;

  operation_handlers[ds.operation]();

  if (trace_on) [[unlikely]] trace_operand_text();
}

void cpu_reset() {
  cpu.pc = read_word(kResetVector);
  cpu.dp = 0;
  cpu.f = 1;
  cpu.i = 1;
}
