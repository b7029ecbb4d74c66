// The MC6809 operations, each written once as a template on its opcode row
// (core/cpu_rows.h), and run_operation, which picks a row's operation. The
// rows' routines for cpu_execute (core/cpu_operations.cpp) and the main
// loop's instructions run back to back are both made from these.
#pragma once
#include <cstdint>

#include "core/address_space.h"
#include "core/cpu_operations.h"
#include "core/cpu_rows.h"
#include "core/cpu_state.h"
#include "core/cpu_trace_hooks.h"
#include "core/machine.h"
#include "core/memory_map.h"

namespace cpu_ops {

// The stack masks use the bits of push_registers and pull_registers: $80 PC, $40 U or S, $20 Y,
// $10 X, $08 DP, $04 B, $02 A and $01 CC, so $FF moves all twelve bytes.
inline constexpr uint8_t kWholeRegisterSet = 0xFF;
inline constexpr uint8_t kFastInterruptRegisters = 0x81;  // PC and CC
// RTI pulls CC alone first, so that the E bit it has just pulled decides what it pulls next.
inline constexpr uint8_t kPullCc = 0x01;
inline constexpr uint8_t kPullAllButCc = 0xFE;
inline constexpr uint8_t kPullPc = 0x80;

// Every operation reads and writes the decode record through this alias, so the fields the decoder
// filled in (ea, operand bytes, reg8 and reg16) are the ones the operation sees.
inline DecodeState& ds = machine.decode;

// Wraps modulo $10000, and b may be negative: add16($0000, -2) is $FFFE.
inline uint16_t add16(uint16_t a, int b) { return static_cast<uint16_t>(a + b); }

// High byte first; the second address wraps, so write_word($FFFF, $1234) puts $12 at $FFFF and $34
// at $0000.
inline void write_word(uint16_t addr, uint16_t value) {
  bus_write(addr, static_cast<uint8_t>(value >> 8));
  bus_write(add16(addr, 1), static_cast<uint8_t>(value));
}

// The operand of a memory row: an immediate operand straight from the
// operand bytes (the immediate slot holds the same), any other at ea.
template <class R>
inline uint8_t memory_byte() {
  // The 8-bit immediate operand sits in the high byte of operand_word.
  if constexpr (R::mode == MODE_IMMEDIATE) return static_cast<uint8_t>(ds.operand_word >> 8);
  return bus_read(ds.ea);
}

template <class R>
inline uint16_t memory_word() {
  if constexpr (R::mode == MODE_IMMEDIATE) return ds.operand_word;
  return read_word(ds.ea);
}

// The register the row selects (reg8 and reg16 point at it).
template <class R>
inline uint8_t& reg8() {
  // For a row whose selector names a fixed 8-bit register, the reference is resolved at compile
  // time through kReg8; otherwise ds.reg8 is used, which select_operand must have set.
  if constexpr (names_reg8(R::selector)) return *kReg8[R::selector];
  return *ds.reg8;
}

template <class R>
inline uint16_t& reg16() {
  // Selector codes D through PC are the 16-bit registers.
  if constexpr (R::selector <= SEL_PC) return *kReg16[R::selector];
  return *ds.reg16;
}

// Sets only N and Z; each caller sets or keeps V and C itself.
inline void set_nz8(uint8_t result) {
  cpu.n = result >> 7;
  cpu.z = result == 0;
}

inline void set_nz16(uint16_t result) {
  cpu.n = result >> 15;
  cpu.z = result == 0;
}

// r + m + carry_in with every flag an addition sets.
inline uint8_t add8(uint8_t r, uint8_t m, uint8_t carry_in) {
  // V is the carry out of bit 7 XOR the carry into it. For $7F + $01: sum $80, C = 0; the low
  // seven bits carry into bit 7, so V = 1; H = 1, because $F + $1 carries out of bit 3; N = 1.
  unsigned sum = r + m + carry_in;
  cpu.c = (sum >> 8) & 1;
  cpu.v = cpu.c ^ (((r & 0x7F) + (m & 0x7F) + carry_in) >> 7);
  cpu.h = (((r & 0x0F) + (m & 0x0F) + carry_in) >> 4) & 1;
  uint8_t result = static_cast<uint8_t>(sum);
  set_nz8(result);
  return result;
}

// r - m - borrow_in; H is left alone, as the processor leaves it undefined.
inline uint8_t subtract8(uint8_t r, uint8_t m, uint8_t borrow_in) {
  // C is the borrow. V is the borrow out of bit 7 XOR the borrow into it: for $80 - $01, C = 0,
  // the low seven bits go negative, so V = 1 and the result is $7F.
  cpu.c = m + borrow_in > r;
  cpu.v = cpu.c ^ ((((r & 0x7F) - (m & 0x7F) - borrow_in) >> 7) & 1);
  uint8_t result = static_cast<uint8_t>(r - m - borrow_in);
  set_nz8(result);
  return result;
}

inline uint16_t subtract16(uint16_t r, uint16_t m) {
  // CMP16 calls this for its flags and drops the result.
  cpu.c = m > r;
  cpu.v = cpu.c ^ ((((r & 0x7FFF) - (m & 0x7FFF)) >> 15) & 1);
  uint16_t result = static_cast<uint16_t>(r - m);
  set_nz16(result);
  return result;
}

// ---- Accumulator and register operations ----

template <class R>
void op_abx() {
  // B is added unsigned, and no flag changes.
  cpu.x = add16(cpu.x, cpu.b);
  trace_text<R>("ABX");
}

template <class R>
void op_add8() {
  reg8<R>() = add8(reg8<R>(), memory_byte<R>(), 0);
  trace_text<R>("ADD");
}

template <class R>
void op_adc() {
  reg8<R>() = add8(reg8<R>(), memory_byte<R>(), cpu.c);
  trace_text<R>("ADC");
}

template <class R>
void op_add16() {
  uint16_t r = reg16<R>();
  uint16_t m = memory_word<R>();
  // Summing in 32 bits keeps the carry in bit 16. For D = $FFFF plus $0001: C = 1, the result is
  // $0000, Z = 1, and V = 1 ^ 1 = 0. H is not touched.
  uint32_t sum = uint32_t{r} + m;
  cpu.c = (sum >> 16) & 1;
  cpu.v = cpu.c ^ ((((r & 0x7FFF) + (m & 0x7FFF)) >> 15) & 1);
  uint16_t result = static_cast<uint16_t>(sum);
  set_nz16(result);
  reg16<R>() = result;
  trace_text<R>("ADD");
}

template <class R>
void op_sub8() {
  reg8<R>() = subtract8(reg8<R>(), memory_byte<R>(), 0);
  trace_text<R>("SUB");
}

template <class R>
void op_sbc() {
  reg8<R>() = subtract8(reg8<R>(), memory_byte<R>(), cpu.c);
  trace_text<R>("SBC");
}

template <class R>
void op_sub16() {
  reg16<R>() = subtract16(reg16<R>(), memory_word<R>());
  trace_text<R>("SUB");
}

template <class R>
void op_cmp8() {
  // Only the flags of the subtraction are kept.
  subtract8(reg8<R>(), memory_byte<R>(), 0);
  trace_text<R>("CMP");
}

template <class R>
void op_cmp16() {
  subtract16(reg16<R>(), memory_word<R>());
  trace_text<R>("CMP");
}

// AND and OR also serve ANDCC and ORCC: the write of CC replaces every flag.
template <class R>
void op_and() {
  // The operand is staged in ds.value8 through the selector's own read and write, so one routine
  // serves A, B and CC.
  selected_operand_read<R::selector>();
  ds.value8 &= memory_byte<R>();
  set_nz8(ds.value8);
  cpu.v = 0;
  selected_operand_write<R::selector>();
  trace_text<R>("AND");
}

template <class R>
void op_or() {
  selected_operand_read<R::selector>();
  ds.value8 |= memory_byte<R>();
  set_nz8(ds.value8);
  cpu.v = 0;
  selected_operand_write<R::selector>();
  trace_text<R>("OR");
}

template <class R>
void op_eor() {
  uint8_t result = reg8<R>() ^ memory_byte<R>();
  set_nz8(result);
  cpu.v = 0;
  reg8<R>() = result;
  trace_text<R>("EOR");
}

template <class R>
void op_bit() {
  // The flags of an AND, with no write back.
  set_nz8(reg8<R>() & memory_byte<R>());
  cpu.v = 0;
  trace_text<R>("BIT");
}

template <class R>
void op_ld8() {
  uint8_t value = memory_byte<R>();
  set_nz8(value);
  cpu.v = 0;
  reg8<R>() = value;
  trace_text<R>("LD");
}

template <class R>
void op_ld16() {
  uint16_t value = memory_word<R>();
  set_nz16(value);
  cpu.v = 0;
  reg16<R>() = value;
  trace_text<R>("LD");
}

template <class R>
void op_st8() {
  uint8_t value = reg8<R>();
  set_nz8(value);
  cpu.v = 0;
  // Stores have no immediate rows: the table makes $87, $8F, $C7, $CD and $CF illegal, so ds.ea
  // always addresses memory here.
  bus_write(ds.ea, value);
  trace_text<R>("ST");
}

template <class R>
void op_st16() {
  uint16_t value = reg16<R>();
  set_nz16(value);
  cpu.v = 0;
  write_word(ds.ea, value);
  trace_text<R>("ST");
}

template <class R>
void op_mul() {
  // The product is unsigned. Z and C are read after D is written, with C from bit 7 of B; N and V
  // are unchanged.
  cpu.d = static_cast<uint16_t>(cpu.a * cpu.b);
  cpu.z = cpu.d == 0;
  cpu.c = cpu.b >> 7;
  trace_text<R>("MUL");
}

template <class R>
void op_sex() {
  // A becomes B's sign spread over eight bits; Z is tested on all of D, and V is left alone.
  cpu.a = (cpu.b & 0x80) ? 0xFF : 0x00;
  cpu.n = cpu.a >> 7;
  cpu.z = cpu.d == 0;
  trace_text<R>("SEX");
}

// LEAX ,X+ leaves X as it was: the old X, the effective address, replaces the increment.
template <class R>
void op_lea() {
  reg16<R>() = ds.ea;
  // Only LEAX and LEAY set Z; LEAS and LEAU change no flag.
  if constexpr (R::selector == SEL_X || R::selector == SEL_Y) cpu.z = ds.ea == 0;
  trace_text<R>("LEA");
}

template <class R>
void op_daa() {
  uint8_t a = cpu.a;
  uint8_t low_digit = a & 0x0F;
  // For $15 + $27, A = $3C with H = 0 and C = 0: the low digit $C is at least 10, so $06 is added,
  // and the result is $42. For A = $9A, $66 is added, A wraps to $00, and C becomes 1 because the
  // result is below the old A.
  uint8_t low = (cpu.h || low_digit >= 10) ? 0x06 : 0x00;
  uint8_t high = (cpu.c || a >= 0xA0 || (a >= 0x90 && low_digit >= 10)) ? 0x60 : 0x00;
  cpu.a = static_cast<uint8_t>(a + low + high);
  set_nz8(cpu.a);
  // C can only become set here, never cleared, and V is not touched.
  cpu.c = cpu.c | (cpu.a < a);
  trace_text<R>("DAA");
}

// ---- Read-modify-write operations on A, B or the memory byte at ea ----

template <class R>
void op_clr() {
  // No read comes first, so memory CLR only writes the byte at ea.
  ds.value8 = 0;
  selected_operand_write<R::selector>();
  cpu.n = 0;
  cpu.z = 1;
  cpu.v = 0;
  cpu.c = 0;
  trace_text<R>("CLR");
}

template <class R>
void op_tst() {
  selected_operand_read<R::selector>();
  set_nz8(ds.value8);
  cpu.v = 0;
  trace_text<R>("TST");
}

template <class R>
void op_com() {
  selected_operand_read<R::selector>();
  ds.value8 = static_cast<uint8_t>(~ds.value8);
  set_nz8(ds.value8);
  cpu.v = 0;
  cpu.c = 1;
  selected_operand_write<R::selector>();
  trace_text<R>("COM");
}

template <class R>
void op_neg() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  ds.value8 = static_cast<uint8_t>(-old);
  // C is set for any non-zero operand; V is set only for $80, which negates to itself.
  cpu.c = old != 0;
  cpu.v = old == 0x80;
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("NEG");
}

template <class R>
void op_inc() {
  selected_operand_read<R::selector>();
  // V marks $7F going to $80; C is not touched by INC or DEC.
  cpu.v = ds.value8 == 0x7F;
  ds.value8 = static_cast<uint8_t>(ds.value8 + 1);
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("INC");
}

template <class R>
void op_dec() {
  selected_operand_read<R::selector>();
  // V marks $80 going to $7F.
  cpu.v = ds.value8 == 0x80;
  ds.value8 = static_cast<uint8_t>(ds.value8 - 1);
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("DEC");
}

template <class R>
void op_lsl() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  ds.value8 = static_cast<uint8_t>(old << 1);
  cpu.c = old >> 7;
  // V is set when the sign changes: old $40 gives $80 with C = 0 and V = 1.
  cpu.v = (old >> 7) ^ ((old >> 6) & 1);
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("LSL");
}

template <class R>
void op_rol() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  // The old carry enters bit 0.
  ds.value8 = static_cast<uint8_t>(old << 1 | cpu.c);
  cpu.c = old >> 7;
  cpu.v = (old >> 7) ^ ((old >> 6) & 1);
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("ROL");
}

template <class R>
void op_lsr() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  ds.value8 = old >> 1;
  cpu.c = old & 1;
  // Bit 7 is always shifted in as zero, so N is cleared; V is left alone.
  cpu.n = 0;
  cpu.z = ds.value8 == 0;
  selected_operand_write<R::selector>();
  trace_text<R>("LSR");
}

template <class R>
void op_asr() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  // Bit 7 is kept, so the sign stays; V is left alone.
  ds.value8 = static_cast<uint8_t>((old >> 1) | (old & 0x80));
  cpu.c = old & 1;
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("ASR");
}

template <class R>
void op_ror() {
  selected_operand_read<R::selector>();
  uint8_t old = ds.value8;
  // The old carry enters bit 7.
  ds.value8 = static_cast<uint8_t>((old >> 1) | (cpu.c << 7));
  cpu.c = old & 1;
  set_nz8(ds.value8);
  selected_operand_write<R::selector>();
  trace_text<R>("ROR");
}

// ---- Flow of control ----

inline constexpr const char* kBranchTexts[16] = {
    "BRA", "BRN", "BHI", "BLS", "BHS", "BLO", "BNE", "BEQ",
    "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE",
};

// The condition of the conditional branches $21-$2F; an odd opcode tests the
// opposite of the even one before it.
inline bool branch_condition(uint8_t opcode) {
  bool condition;
  // Masking with $0E pairs each even opcode with the next odd one. For $27 (BEQ), $6 tests !Z, and
  // the odd bit inverts that to Z. For $21, the default true is inverted, so BRN never branches.
  switch (opcode & 0x0E) {
    case 0x2: condition = !cpu.c && !cpu.z; break;  // BHI
    case 0x4: condition = !cpu.c; break;            // BHS
    case 0x6: condition = !cpu.z; break;            // BNE
    case 0x8: condition = !cpu.v; break;            // BVC
    case 0xA: condition = !cpu.n; break;            // BPL
    case 0xC: condition = cpu.n == cpu.v; break;    // BGE
    case 0xE: condition = !cpu.z && cpu.n == cpu.v; break;  // BGT
    default: condition = true; break;               // BRA
  }
  return (opcode & 1) ? !condition : condition;
}

// Lowers S by two and stores the word there; the address is also kept in ds.return_addr.
inline void push_return_address(uint16_t pc) {
  ds.return_addr = pc;
  cpu.s = add16(cpu.s, -2);
  write_word(cpu.s, pc);
}

template <class R>
void op_branch(uint16_t& pc) {
  // The memory-mode branch rows are JMP at $0E, $6E and $7E and JSR at $9D, $AD and $BD, so any of
  // them at or below $90 is a JMP.
  constexpr uint8_t kBsr = 0x8D, kLbsr = 0x17, kLastJmp = 0x90;
  constexpr uint8_t opcode = R::opcode;
  const char* text;
  bool taken = true;
  if constexpr (R::mode == MODE_RELATIVE) {
    if (opcode == kBsr || opcode == kLbsr) {
      // The return address is pc as this operation receives it.
      push_return_address(pc);
      text = "BSR";
    } else if (opcode >= 0x21 && opcode <= 0x2F) {
      taken = branch_condition(opcode);
      text = kBranchTexts[opcode & 0x0F];
    } else {
      text = "BRA";
    }
  } else if (opcode <= kLastJmp) {
    text = "JMP";
  } else {
    push_return_address(pc);
    text = "JSR";
  }
  // A real jump on the host, not a conditional move: the host predicts it,
  // so the next instruction's fetch need not wait for the flags.
  if (taken) {
    // The target is always ds.ea, worked out before the operation runs, for relative and memory
    // forms alike.
    pc = ds.ea;
    asm volatile("");
  }
  trace_text<R>(text);
}

template <class R>
void op_rts(uint16_t& pc) {
  // S rises by two after the word is read.
  pc = read_word(cpu.s);
  cpu.s = add16(cpu.s, 2);
  trace_text<R>("RTS");
}

template <class R>
void op_rti() {
  // Selecting S points ds.reg16 at it for pull_registers. With E set, the rest of the full frame
  // follows; with E clear, only PC follows, matching the frame FIRQ pushes.
  ds.selector = SEL_S;
  select_operand();
  ds.operand1 = kPullCc;
  pull_registers();
  ds.operand1 = cpu.e ? kPullAllButCc : kPullPc;
  pull_registers();
}

// E set and every register stacked on S, as SWI and IRQ stack them.
inline void push_entire_state() {
  // E is set before the push, so the stacked CC carries E = 1 and RTI later pulls the whole frame.
  cpu.e = 1;
  ds.selector = SEL_S;
  select_operand();
  ds.operand1 = kWholeRegisterSet;
  push_registers();
}

template <class R>
void op_swi() {
  push_entire_state();
  trace_text<R>("SWI");
  if constexpr (R::page2) {
    cpu.pc = read_word(kSwi2Vector);
    trace_text<R>("2");
  } else if constexpr (R::page3) {
    cpu.pc = read_word(kSwi3Vector);
    trace_text<R>("3");
  } else {
    cpu.i = 1;
    cpu.f = 1;
    cpu.pc = read_word(kSwiVector);
  }
}

// CWAI and SYNC wait for an interrupt, which comes at the next field point.
template <class R>
void op_cwai() {
  // CC is ANDed with the post-byte in ds.operand1. Per the decode record, the flag set next makes
  // the main loop end the field.
  cc_unpack(cc_pack() & ds.operand1);
  ds.waits_for_interrupt = true;
  trace_text<R>("CWAI");
}

template <class R>
void op_sync() {
  ds.waits_for_interrupt = true;
  trace_text<R>("SYNC");
}

template <class R>
void op_reset() {
  // Sets pc from the reset vector, DP = 0 and F = I = 1, and changes nothing else.
  cpu_reset();
  trace_text<R>("_RESET");
}

template <class R>
void op_nop() { trace_text<R>("NOP"); }

// Only traces: no register or flag changes.
template <class R>
void op_illegal() { trace_text<R>("ILLEGAL OPCODE"); }

// ---- Register transfers ----

inline uint8_t post_byte_first() { return ds.operand1 >> 4; }
// The high nibble of the post-byte names the source or first register, the low nibble the
// destination or second.
inline uint8_t post_byte_second() { return ds.operand1 & 0x0F; }

template <class R>
void op_tfr() {
  // The code takes ds.is_wide after select_operand as telling which of reg16 and reg8 was set. An
  // 8-bit source is widened to $FF00 + value, or $FFFF for a code naming no register.
  uint8_t source = post_byte_first();
  ds.selector = source;
  select_operand();
  if (R::traced && trace_on) [[unlikely]] trace_transfer_text("TFR ");
  if (ds.is_wide) {
    ds.operand_word = *ds.reg16;
  } else {
    reg8_read_wide();
  }
  ds.selector = post_byte_second();
  select_operand();
  // A 16-bit destination takes the whole working word and an 8-bit one its low byte: TFR A,X with
  // A = $12 gives X = $FF12, and TFR X,A with X = $1234 gives A = $34.
  if (ds.is_wide) {
    *ds.reg16 = ds.operand_word;
  } else {
    ds.value8 = static_cast<uint8_t>(ds.operand_word);
    reg8_write();
  }
}

template <class R>
void op_exg() {
  // The first register's value and pointer are captured before the second is selected, because
  // select_operand overwrites the pointers.
  const uint8_t first = post_byte_first();
  const uint8_t second = post_byte_second();
  ds.selector = first;
  select_operand();
  if (R::traced && trace_on) [[unlikely]] trace_transfer_text("EXG ");
  const bool first_wide = ds.is_wide;
  uint16_t* const first_reg16 = ds.reg16;
  if (!first_wide) reg8_read_wide();
  const uint16_t first_value = first_wide ? *first_reg16 : ds.operand_word;

  ds.selector = second;
  select_operand();
  if (first_wide && ds.is_wide) {
    *first_reg16 = *ds.reg16;
    *ds.reg16 = first_value;
  } else if (ds.is_wide) {
    // First 8-bit, second 16-bit.
    uint16_t* const second_reg16 = ds.reg16;
    // EXG A,X with A = $12 and X = $3456 leaves A = $56 and X = $FF12.
    ds.value8 = static_cast<uint8_t>(*second_reg16);
    ds.selector = first;
    select_operand();
    reg8_write();
    *second_reg16 = first_value;
  } else {
    // Second 8-bit: it takes the first's low byte; the first takes $FF00 + the second's old byte.
    reg8_read_wide();
    // EXG X,A with X = $3456 and A = $12 gives A = $56 and X = $FF12, the same as the reverse
    // order.
    const uint16_t second_value = ds.operand_word;
    ds.value8 = static_cast<uint8_t>(first_value);
    reg8_write();
    if (first_wide) {
      *first_reg16 = second_value;
    } else {
      ds.selector = first;
      select_operand();
      ds.value8 = static_cast<uint8_t>(second_value);
      reg8_write();
    }
  }
  // Leaves ds.selector and the pointers naming the second register, since the mixed cases
  // reselected the first.
  ds.selector = second;
  select_operand();
}


// The operation of row R, with the program counter in pc (cpu.pc holds the
// same as it starts).
template <class R>
void run_operation(uint16_t& pc) {
  // if constexpr keeps only the one operation in each row's instantiation, so every row routine
  // calls its operation directly.
  constexpr uint8_t op = R::operation;
  if constexpr (op == OP_ABX) op_abx<R>();
  else if constexpr (op == OP_ADC) op_adc<R>();
  else if constexpr (op == OP_ADD8) op_add8<R>();
  else if constexpr (op == OP_ADD16) op_add16<R>();
  else if constexpr (op == OP_AND) op_and<R>();
  else if constexpr (op == OP_ASR) op_asr<R>();
  else if constexpr (op == OP_BIT) op_bit<R>();
  else if constexpr (op == OP_CLR) op_clr<R>();
  else if constexpr (op == OP_CMP8) op_cmp8<R>();
  else if constexpr (op == OP_CMP16) op_cmp16<R>();
  else if constexpr (op == OP_COM) op_com<R>();
  else if constexpr (op == OP_CWAI) op_cwai<R>();
  else if constexpr (op == OP_DAA) op_daa<R>();
  else if constexpr (op == OP_DEC) op_dec<R>();
  else if constexpr (op == OP_EOR) op_eor<R>();
  else if constexpr (op == OP_EXG) op_exg<R>();
  else if constexpr (op == OP_INC) op_inc<R>();
  else if constexpr (op == OP_BRANCH) op_branch<R>(pc);
  else if constexpr (op == OP_LD8) op_ld8<R>();
  else if constexpr (op == OP_LD16) op_ld16<R>();
  else if constexpr (op == OP_LEA) op_lea<R>();
  else if constexpr (op == OP_LSL) op_lsl<R>();
  else if constexpr (op == OP_LSR) op_lsr<R>();
  else if constexpr (op == OP_MUL) op_mul<R>();
  else if constexpr (op == OP_NEG) op_neg<R>();
  else if constexpr (op == OP_NOP) op_nop<R>();
  else if constexpr (op == OP_OR) op_or<R>();
  else if constexpr (op == OP_PSH) push_registers();
  else if constexpr (op == OP_PUL) pull_registers();
  else if constexpr (op == OP_ROL) op_rol<R>();
  else if constexpr (op == OP_ROR) op_ror<R>();
  else if constexpr (op == OP_RTI) op_rti<R>();
  else if constexpr (op == OP_RTS) op_rts<R>(pc);
  else if constexpr (op == OP_SBC) op_sbc<R>();
  else if constexpr (op == OP_SEX) op_sex<R>();
  else if constexpr (op == OP_ST8) op_st8<R>();
  else if constexpr (op == OP_ST16) op_st16<R>();
  else if constexpr (op == OP_SUB8) op_sub8<R>();
  else if constexpr (op == OP_SUB16) op_sub16<R>();
  else if constexpr (op == OP_SWI) op_swi<R>();
  else if constexpr (op == OP_SYNC) op_sync<R>();
  else if constexpr (op == OP_TFR) op_tfr<R>();
  else if constexpr (op == OP_TST) op_tst<R>();
  else if constexpr (op == OP_RESET) op_reset<R>();
  else op_illegal<R>();
  // Operations that sets_cpu_pc marks write cpu.pc instead of pc, so the local pc is reloaded from
  // cpu.pc after them.
  if constexpr (sets_cpu_pc(op)) pc = cpu.pc;
}
// The final else sends OP_ILLEGAL, and any code past the named ones, to op_illegal.
static_assert(OP_ILLEGAL + 1 == kOperationCount, "run_operation names every operation");

}  // namespace cpu_ops
