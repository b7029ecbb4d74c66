// The MC6809 opcode map as one table row per opcode byte, built at compile
// time from the map's three groups, so that the decoder can also make one
// routine per row from it.
#pragma once
#include <array>
#include <cstdint>

#include "core/cpu_decode.h"

namespace opcode_map {

inline constexpr OpcodeEntry kIllegal{OP_ILLEGAL, MODE_NONE, SEL_NONE, 1, 1};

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

}  // namespace opcode_map

// One row per opcode byte; the page prefixes adjust a row instead of selecting another table.
inline constexpr std::array<OpcodeEntry, 256> opcode_table = opcode_map::build_opcode_table();
