/*
 * Transfers registers to and from the S or U stack by a post-byte mask, enters the IRQ and FIRQ
 * interrupts, and builds the per-row routine tables. select_operand must point ds.reg16 at the
 * stack pointer before push_registers or pull_registers runs. The six tables cover no prefix, page
 * 2 and page 3, each in a traced and an untraced form, and are made by instantiating run_row on
 * run_operation for every opcode byte.
 */
#include "core/cpu_operations.h"

#include <utility>

#include "core/address_space.h"
#include "core/cpu_operation_templates.h"
#include "core/cpu_rows.h"
#include "core/cpu_state.h"
#include "core/cpu_trace_hooks.h"
#include "core/machine.h"
#include "core/memory_map.h"

using namespace cpu_ops;

// ---- Stack transfers ----

void push_registers() {
  // The mask is the post-byte. sp is whichever register ds.reg16 points at.
  const uint8_t mask = ds.operand1;
  uint16_t& sp = *ds.reg16;
  const uint16_t start = sp;
  // Bit $40 names the other stack pointer: U when pushing on S, and S when pushing on U.
  const bool on_s = ds.selector == SEL_S;
  auto push_word = [&sp](uint16_t value) {
    sp = add16(sp, -2);
    write_word(sp, value);
  };
  auto push_byte = [&sp](uint8_t value) {
    sp = add16(sp, -1);
    bus_write(sp, value);
  };
  // PC goes first to the highest addresses and CC last to the lowest; pull_registers takes them in
  // the reverse order.
  if (mask & 0x80) push_word(cpu.pc);
  if (mask & 0x40) push_word(on_s ? cpu.u : cpu.s);
  if (mask & 0x20) push_word(cpu.y);
  if (mask & 0x10) push_word(cpu.x);
  if (mask & 0x08) push_byte(cpu.dp);
  if (mask & 0x04) push_byte(cpu.b);
  if (mask & 0x02) push_byte(cpu.a);
  if (mask & 0x01) push_byte(cc_pack());
  // One cycle per byte moved: mask $FF moves 12 bytes and adds 12 cycles.
  ds.cycles += static_cast<uint16_t>(start - sp);
  if (trace_on) [[unlikely]] trace_stack_text(true, mask, on_s);
}

void pull_registers() {
  const uint8_t mask = ds.operand1;
  uint16_t& sp = *ds.reg16;
  const uint16_t start = sp;
  const bool on_s = ds.selector == SEL_S;
  auto pull_word = [&sp]() {
    uint16_t value = read_word(sp);
    sp = add16(sp, 2);
    return value;
  };
  auto pull_byte = [&sp]() {
    uint8_t value = bus_read(sp);
    sp = add16(sp, 1);
    return value;
  };
  if (mask & 0x01) cc_unpack(pull_byte());
  if (mask & 0x02) cpu.a = pull_byte();
  if (mask & 0x04) cpu.b = pull_byte();
  if (mask & 0x08) cpu.dp = pull_byte();
  if (mask & 0x10) cpu.x = pull_word();
  if (mask & 0x20) cpu.y = pull_word();
  if (mask & 0x40) {
    uint16_t value = pull_word();
    (on_s ? cpu.u : cpu.s) = value;
  }
  if (mask & 0x80) cpu.pc = pull_word();
  ds.cycles += static_cast<uint16_t>(sp - start);
  if (trace_on) [[unlikely]] trace_stack_text(false, mask, on_s);
}

void cpu_irq() {
  push_entire_state();
  cpu.i = 1;
  cpu.pc = read_word(kIrqVector);
}

// The fast interrupt stacks only PC and CC, with E clear so that RTI pulls just those.
void cpu_firq() {
  cpu.e = 0;
  ds.selector = SEL_S;
  select_operand();
  ds.operand1 = kFastInterruptRegisters;
  push_registers();
  cpu.f = 1;
  cpu.i = 1;
  cpu.pc = read_word(kFirqVector);
}

namespace {

// One run_row instantiation for each opcode $00-$FF, for one prefix and one trace setting.
template <uint8_t Prefix, bool Traced, size_t... Opcodes>
constexpr std::array<RowRoutine, 256> make_row_routines(std::index_sequence<Opcodes...>) {
  return {run_row<Prefix, Opcodes, run_operation<Row<Prefix, Opcodes, Traced>>, Traced>...};
}

}  // namespace

// Index 0 is unprefixed, 1 is page 2 and 2 is page 3, in both tables.
const std::array<RowRoutine, 256> traced_row_routines[3] = {
    make_row_routines<0, true>(std::make_index_sequence<256>()),
    make_row_routines<kPage2Prefix, true>(std::make_index_sequence<256>()),
    make_row_routines<kPage3Prefix, true>(std::make_index_sequence<256>()),
};
const std::array<RowRoutine, 256> untraced_row_routines[3] = {
    make_row_routines<0, false>(std::make_index_sequence<256>()),
    make_row_routines<kPage2Prefix, false>(std::make_index_sequence<256>()),
    make_row_routines<kPage3Prefix, false>(std::make_index_sequence<256>()),
};
