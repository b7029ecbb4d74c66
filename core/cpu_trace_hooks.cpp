#include "core/cpu_trace_hooks.h"

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/trace_display.h"
#include "platform/console.h"
#include "core/machine.h"
#include "core/memory_map.h"

namespace {


// Register names by selector code; the memory, none and undefined codes print
// nothing. The program counter reads "PCR" wherever a register code is shown.
constexpr const char* kRegisterNames[16] = {"D", "X", "Y", "U", "S", "PCR", "", "", "A", "B", "CC", "DP",
                                            "",  "",  "",  ""};
constexpr const char* kIndexNames[6] = {"X", "Y", "U", "S", "PCR", ""};

void print_indexed_operand(const DecodeState& ds) {
  if (ds.indirect) console_print("(");
  console_print(" ");
  if (ds.offset != 0) {
    console_print("%d", static_cast<int16_t>(ds.offset));
  } else if (ds.nibble == 0x5) {
    console_print("B");
  } else if (ds.nibble == 0x6) {
    console_print("A");
  } else if (ds.nibble == 0xB) {
    console_print("D");
  }
  console_print(",");
  for (int i = 0; i < ds.predec; ++i) console_print("-");
  console_print("%s", kIndexNames[ds.index_code]);
  for (int i = 0; i < ds.postinc; ++i) console_print("+");
  if (ds.indirect) console_print(" )");
}

// The immediate operand is shown from the slot it went through; ea and the
// word found there before the operation ran for every mode that has an address.
void print_operand_value(const DecodeState& ds, const uint8_t* address_space) {
  switch (ds.entry->mode) {
    case MODE_IMMEDIATE: {
      uint8_t high = address_space[kImmediateSlot];
      if (ds.selector <= SEL_PC) {
        uint8_t low = address_space[kImmediateSlot + 1];
        console_print(" #$%02X%02X (#%u)", high, low, static_cast<unsigned>(high << 8 | low));
      } else {
        console_print(" #$%02X (#%u)", high, static_cast<unsigned>(high));
      }
      break;
    }
    case MODE_INHERENT:
    case MODE_NONE:  // an illegal opcode computes no address, so there is nothing of its own to show
      break;
    default:  // a branch shows its target whether taken or not
      console_print(" $%04X", ds.ea);
      if (ds.ea < kTraceWordLimit) console_print(" [$%04X]", ds.ea_word);
      break;
  }
}

}  // namespace

void trace_print_text(const char* text) { console_print("%s", text); }

void print_register_name() {
  if (!trace_on) return;
  console_print("%s", kRegisterNames[decode_state.selector & 0x0F]);
}

void trace_stack_text(bool push, uint8_t mask, bool on_s) {
  static constexpr const char* kPushTexts[8] = {"CC", "A,", "B,", "DP,", "X,", "Y,", "U,", "PC,"};
  static constexpr const char* kPullTexts[8] = {"CC,", "A,", "B,", "DP,", "X,", "Y,", "U,", "PC"};
  const char* other_stack = on_s ? "U," : "S,";
  console_print("%s%s ", push ? "PSH" : "PUL", on_s ? "S" : "U");
  for (int step = 0; step < 8; ++step) {
    int bit = push ? 7 - step : step;
    if (!(mask & (1 << bit))) continue;
    console_print("%s", bit == 6 ? other_stack : (push ? kPushTexts : kPullTexts)[bit]);
  }
}

void trace_transfer_text(const char* operation) {
  console_print("%s", operation);
  print_register_name();
  console_print(",");
}

void trace_bytes_column(uint8_t operand_count, uint8_t third) {
  const DecodeState& ds = decode_state;
  console_print("%02X ", ds.opcode);
  if (operand_count == 0) console_print("  ");
  const uint8_t bytes[3] = {ds.operand1, ds.operand2, third};
  for (int i = 0; i < operand_count; ++i) console_print("%02X", bytes[i]);
  if (operand_count < 2) console_print("  ");
  console_print("  ");
}

void trace_read_ea_word() {
  DecodeState& ds = decode_state;
  if (ds.ea < kTraceWordLimit) ds.ea_word = read_word(ds.ea);
}

void trace_operand_text() {
  const DecodeState& ds = decode_state;
  const uint8_t operation = ds.operation;
  if (operation != OP_PSH && operation != OP_PUL && operation != OP_RTI && operation != OP_SWI) {
    print_register_name();
  }
  if (ds.entry->mode == MODE_INDEXED) print_indexed_operand(ds);
  print_operand_value(ds, bus.address_space.get());
  console_print("\r\n\r\n");
  print_register_line();
}
