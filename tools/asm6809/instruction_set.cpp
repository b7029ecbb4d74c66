// The assembler's mnemonics, named from the processor's own opcode table: each
// row (and each row under the page-2 and page-3 prefixes, adjusted as the
// decoder adjusts it) is named from its operation, register and opcode.
#include <array>
#include <map>
#include <string>

#include "core/cpu_decode.h"
#include "core/cpu_opcode_table.h"
#include "tools/asm6809/asm6809.h"

namespace {

// Operation names; the register name follows for the operations marked.
struct OperationName {
  const char* name;
  bool register_suffix;
};
constexpr OperationName kOperationNames[kOperationCount] = {
    {"ABX", false},  {"ADC", true},  {"ADD", true},  {"ADD", true},  {"AND", true},  {"ASR", true},
    {"BIT", true},   {"CLR", true},  {"CMP", true},  {"CMP", true},  {"COM", true},  {"CWAI", false},
    {"DAA", false},  {"DEC", true},  {"EOR", true},  {"EXG", false}, {"INC", true},  {"", false},
    {"LD", true},    {"LD", true},   {"LEA", true},  {"LSL", true},  {"LSR", true},  {"MUL", false},
    {"NEG", true},   {"NOP", false}, {"OR", true},   {"PSH", true},  {"PUL", true},  {"ROL", true},
    {"ROR", true},   {"RTI", false}, {"RTS", false}, {"SBC", true},  {"SEX", false}, {"ST", true},
    {"ST", true},    {"SUB", true},  {"SUB", true},  {"SWI", false}, {"SYNC", false}, {"TFR", false},
    {"TST", true},   {"", false},    {"", false},
};
static_assert(sizeof(kOperationNames) / sizeof(kOperationNames[0]) == kOperationCount);

// By selector code; the memory operand and "none" add nothing.
constexpr const char* kRegisterNames[] = {"D", "X", "Y", "U", "S", "PC", "", "", "A", "B", "CC", "DP"};
static_assert(sizeof(kRegisterNames) / sizeof(kRegisterNames[0]) == SEL_DP + 1);

// The conditional branches $20-$2F by low nibble.
constexpr const char* kBranchNames[16] = {"BRA", "BRN", "BHI", "BLS", "BHS", "BLO", "BNE", "BEQ",
                                          "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"};

// The OP_BRANCH rows that are not conditional branches.
std::string branch_family_name(uint8_t opcode) {
  if (opcode >= 0x20 && opcode <= 0x2F) return kBranchNames[opcode & 0x0F];
  switch (opcode) {
    case 0x16: return "LBRA";
    case 0x17: return "LBSR";
    case 0x8D: return "BSR";
    default: return (opcode & 0x0F) == 0x0E ? "JMP" : "JSR";
  }
}

OperandForm form_of(uint8_t mode) {
  constexpr OperandForm kForms[] = {OperandForm::Immediate, OperandForm::Direct,   OperandForm::Indexed,
                                    OperandForm::Relative,  OperandForm::Extended, OperandForm::Inherent,
                                    OperandForm::Inherent};
  static_assert(MODE_IMMEDIATE == 0 && MODE_NONE == 6);
  return kForms[mode];
}

// The name of a row as the decoder runs it under the prefix; empty for rows
// that are no instruction.
std::string mnemonic_of(uint8_t prefix, uint8_t opcode) {
  const OpcodeEntry& row = opcode_table[opcode];
  if (row.operation == OP_ILLEGAL || row.operation == OP_RESET || opcode == 0x10 || opcode == 0x11) return "";
  DecodeState ds;
  ds.opcode = opcode;
  ds.page2 = prefix == 0x10;
  ds.page3 = prefix == 0x11;
  ds.operation = row.operation;
  ds.selector = row.selector;
  if (prefix) apply_page_adjustments(ds);
  if (ds.operation == OP_SWI) return prefix == 0x10 ? "SWI2" : prefix == 0x11 ? "SWI3" : "SWI";
  if (ds.operation == OP_BRANCH) {
    std::string name = branch_family_name(opcode);
    // A page-2 prefix makes a branch's offset 16 bits.
    return (prefix == 0x10 && row.mode == MODE_RELATIVE && name[0] == 'B') ? "L" + name : name;
  }
  const OperationName& op = kOperationNames[ds.operation];
  std::string name = op.name;
  if (op.register_suffix) name += kRegisterNames[ds.selector];
  return name;
}

struct Row {
  std::array<std::optional<Encoding>, 6> forms;
};

// Unprefixed rows first, so that an instruction a prefix leaves unchanged keeps
// its short encoding.
std::map<std::string, Row> build_instruction_set() {
  std::map<std::string, Row> set;
  for (uint8_t prefix : {0x00, 0x10, 0x11}) {
    for (int opcode = 0; opcode < 256; ++opcode) {
      std::string name = mnemonic_of(prefix, static_cast<uint8_t>(opcode));
      if (name.empty()) continue;
      std::optional<Encoding>& slot = set[name].forms[static_cast<int>(form_of(opcode_table[opcode].mode))];
      if (!slot) slot = Encoding{prefix, static_cast<uint8_t>(opcode)};
    }
  }
  // The other names programmers use for the same instructions.
  const std::pair<const char*, const char*> aliases[] = {
      {"BCC", "BHS"}, {"BCS", "BLO"}, {"LBCC", "LBHS"}, {"LBCS", "LBLO"}, {"ASL", "LSL"}, {"ASLA", "LSLA"}, {"ASLB", "LSLB"},
  };
  for (const auto& [alias, name] : aliases) set[alias] = set.at(name);
  return set;
}

}  // namespace

std::optional<Encoding> find_encoding(const std::string& mnemonic, OperandForm form) {
  static const std::map<std::string, Row> instruction_set = build_instruction_set();
  auto found = instruction_set.find(mnemonic);
  if (found == instruction_set.end()) return std::nullopt;
  return found->second.forms[static_cast<int>(form)];
}
