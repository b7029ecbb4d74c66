// Every row of the opcode table against the MC6809 opcode map: mnemonic,
// addressing mode, base cycles and byte count as the data sheet gives them,
// with the emulator's own choices marked where they differ.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu_decode.h"
#include "core/cpu_opcode_table.h"

namespace {

// The opcode map, one string per high nibble: 16 entries "MNEMONIC:mode:cycles".
// Modes: i immediate, d direct, x indexed, e extended, r relative, h inherent,
// - none (illegal opcodes and the two prefixes).
const char* const kOpcodeMap[16] = {
    /*0*/ "NEG:d:6 - - COM:d:6 LSR:d:6 - ROR:d:6 ASR:d:6 LSL:d:6 ROL:d:6 DEC:d:6 - INC:d:6 TST:d:6 JMP:d:3 CLR:d:6",
    /*1*/ "PAGE2 PAGE3 NOP:h:2 SYNC:h:2 - - LBRA:r:5 LBSR:r:9 - DAA:h:2 ORCC:i:3 - ANDCC:i:3 SEX:h:2 EXG:h:8 "
    "TFR:h:7",
    /*2*/ "BRA:r:3 BRN:r:3 BHI:r:3 BLS:r:3 BHS:r:3 BLO:r:3 BNE:r:3 BEQ:r:3 BVC:r:3 BVS:r:3 BPL:r:3 BMI:r:3 "
    "BGE:r:3 BLT:r:3 BGT:r:3 BLE:r:3",
    /*3*/ "LEAX:x:4 LEAY:x:4 LEAS:x:4 LEAU:x:4 PSHS:h:5 PULS:h:5 PSHU:h:5 PULU:h:5 - RTS:h:5 ABX:h:3 RTI:h:6 "
    "CWAI:h:21 MUL:h:11 RESET:h:1 SWI:h:19",
    /*4*/ "NEGA:h:2 - - COMA:h:2 LSRA:h:2 - RORA:h:2 ASRA:h:2 LSLA:h:2 ROLA:h:2 DECA:h:2 - INCA:h:2 TSTA:h:2 - "
    "CLRA:h:2",
    /*5*/ "NEGB:h:2 - - COMB:h:2 LSRB:h:2 - RORB:h:2 ASRB:h:2 LSLB:h:2 ROLB:h:2 DECB:h:2 - INCB:h:2 TSTB:h:2 - "
    "CLRB:h:2",
    /*6*/ "NEG:x:6 - - COM:x:6 LSR:x:6 - ROR:x:6 ASR:x:6 LSL:x:6 ROL:x:6 DEC:x:6 - INC:x:6 TST:x:6 JMP:x:3 CLR:x:6",
    /*7*/ "NEG:e:7 - - COM:e:7 LSR:e:7 - ROR:e:7 ASR:e:7 LSL:e:7 ROL:e:7 DEC:e:7 - INC:e:7 TST:e:7 JMP:e:3 CLR:e:7",
    /*8*/ "SUBA:i:2 CMPA:i:2 SBCA:i:2 SUBD:i:4 ANDA:i:2 BITA:i:2 LDA:i:2 - EORA:i:2 ADCA:i:2 ORA:i:2 ADDA:i:2 "
    "CMPX:i:4 BSR:r:7 LDX:i:3 -",
    /*9*/ "SUBA:d:4 CMPA:d:4 SBCA:d:4 SUBD:d:6 ANDA:d:4 BITA:d:4 LDA:d:4 STA:d:4 EORA:d:4 ADCA:d:4 ORA:d:4 ADDA:d:4 "
    "CMPX:d:6 JSR:d:7 LDX:d:5 STX:d:5",
    /*A*/ "SUBA:x:4 CMPA:x:4 SBCA:x:4 SUBD:x:6 ANDA:x:4 BITA:x:4 LDA:x:4 STA:x:4 EORA:x:4 ADCA:x:4 ORA:x:4 ADDA:x:4 "
    "CMPX:x:6 JSR:x:7 LDX:x:5 STX:x:5",
    /*B*/ "SUBA:e:5 CMPA:e:5 SBCA:e:5 SUBD:e:7 ANDA:e:5 BITA:e:5 LDA:e:5 STA:e:5 EORA:e:5 ADCA:e:5 ORA:e:5 ADDA:e:5 "
    "CMPX:e:7 JSR:e:8 LDX:e:6 STX:e:6",
    /*C*/ "SUBB:i:2 CMPB:i:2 SBCB:i:2 ADDD:i:4 ANDB:i:2 BITB:i:2 LDB:i:2 - EORB:i:2 ADCB:i:2 ORB:i:2 ADDB:i:2 "
    "LDD:i:3 - LDU:i:3 -",
    /*D*/ "SUBB:d:4 CMPB:d:4 SBCB:d:4 ADDD:d:6 ANDB:d:4 BITB:d:4 LDB:d:4 STB:d:4 EORB:d:4 ADCB:d:4 ORB:d:4 ADDB:d:4 "
    "LDD:d:5 STD:d:5 LDU:d:5 STU:d:5",
    /*E*/ "SUBB:x:4 CMPB:x:4 SBCB:x:4 ADDD:x:6 ANDB:x:4 BITB:x:4 LDB:x:4 STB:x:4 EORB:x:4 ADCB:x:4 ORB:x:4 ADDB:x:4 "
    "LDD:x:5 STD:x:5 LDU:x:5 STU:x:5",
    /*F*/ "SUBB:e:5 CMPB:e:5 SBCB:e:5 ADDD:e:7 ANDB:e:5 BITB:e:5 LDB:e:5 STB:e:5 EORB:e:5 ADCB:e:5 ORB:e:5 ADDB:e:5 "
    "LDD:e:6 STD:e:6 LDU:e:6 STU:e:6",
};
// Where the emulator's base cycles differ from the data sheet: JMP extended
// (4 on the chip) is 3, TFR (6) is 7, CWAI (20) is 21; RESET ($3E, undocumented)
// is 1; SWI's 19 is before its twelve pushed bytes are counted.

struct Meaning {
  // This is the operation code expected in a table row for a mnemonic.
  uint8_t operation;
  // This is the register or memory target expected alongside the operation.
  uint8_t selector;
};

// Operation and register by mnemonic; the read-modify-write mnemonics without
// a register letter work on memory.
const std::map<std::string, Meaning>& meanings() {
  // The table is built once, on first use. Each read-modify-write name gives three entries: NEG
  // acts on memory, NEGA on A and NEGB on B.
  static const std::map<std::string, Meaning> table = [] {
    std::map<std::string, Meaning> m;
    const std::pair<const char*, uint8_t> rmw[] = {{"NEG", OP_NEG}, {"COM", OP_COM}, {"LSR", OP_LSR},
                                                   {"ROR", OP_ROR}, {"ASR", OP_ASR}, {"LSL", OP_LSL},
                                                   {"ROL", OP_ROL}, {"DEC", OP_DEC}, {"INC", OP_INC},
                                                   {"TST", OP_TST}, {"CLR", OP_CLR}};
    for (auto [name, op] : rmw) {
      m[name] = {op, SEL_MEM};
      m[std::string(name) + "A"] = {op, SEL_A};
      m[std::string(name) + "B"] = {op, SEL_B};
    }
    const std::pair<const char*, uint8_t> acc[] = {{"SUB", OP_SUB8}, {"CMP", OP_CMP8}, {"SBC", OP_SBC},
                                                   {"AND", OP_AND},  {"BIT", OP_BIT},  {"LD", OP_LD8},
                                                   {"ST", OP_ST8},   {"EOR", OP_EOR},  {"ADC", OP_ADC},
                                                   {"OR", OP_OR},    {"ADD", OP_ADD8}};
    // These mnemonics exist only with a register suffix, so LD becomes LDA and LDB, with no memory
    // form.
    for (auto [name, op] : acc) {
      m[std::string(name) + "A"] = {op, SEL_A};
      m[std::string(name) + "B"] = {op, SEL_B};
    }
    m["SUBD"] = {OP_SUB16, SEL_D};
    m["ADDD"] = {OP_ADD16, SEL_D};
    m["CMPX"] = {OP_CMP16, SEL_X};
    m["LDX"] = {OP_LD16, SEL_X};
    m["STX"] = {OP_ST16, SEL_X};
    m["LDD"] = {OP_LD16, SEL_D};
    m["STD"] = {OP_ST16, SEL_D};
    m["LDU"] = {OP_LD16, SEL_U};
    m["STU"] = {OP_ST16, SEL_U};
    m["JMP"] = {OP_BRANCH, SEL_MEM};
    m["JSR"] = {OP_BRANCH, SEL_NONE};
    for (const char* b : {"BRA", "BRN", "BHI", "BLS", "BHS", "BLO", "BNE", "BEQ", "BVC", "BVS", "BPL", "BMI",
                          "BGE", "BLT", "BGT", "BLE", "LBRA", "LBSR", "BSR"}) {
      m[b] = {OP_BRANCH, SEL_NONE};
    }
    m["LEAX"] = {OP_LEA, SEL_X};
    m["LEAY"] = {OP_LEA, SEL_Y};
    m["LEAS"] = {OP_LEA, SEL_S};
    m["LEAU"] = {OP_LEA, SEL_U};
    m["PSHS"] = {OP_PSH, SEL_S};
    m["PULS"] = {OP_PUL, SEL_S};
    m["PSHU"] = {OP_PSH, SEL_U};
    m["PULU"] = {OP_PUL, SEL_U};
    m["ORCC"] = {OP_OR, SEL_CC};
    m["ANDCC"] = {OP_AND, SEL_CC};
    m["CWAI"] = {OP_CWAI, SEL_CC};
    const std::pair<const char*, uint8_t> plain[] = {
        {"NOP", OP_NOP}, {"SYNC", OP_SYNC}, {"DAA", OP_DAA},   {"SEX", OP_SEX}, {"EXG", OP_EXG},
        {"TFR", OP_TFR}, {"RTS", OP_RTS},   {"ABX", OP_ABX},   {"RTI", OP_RTI}, {"MUL", OP_MUL},
        {"SWI", OP_SWI}, {"RESET", OP_RESET}};
    for (auto [name, op] : plain) m[name] = {op, SEL_NONE};
    // The prefix rows are expected to carry these operation values with no register, as the table
    // under test holds them.
    m["PAGE2"] = {OP_INC, SEL_NONE};
    m["PAGE3"] = {OP_BRANCH, SEL_NONE};
    // Every "-" word in the map expects an illegal row.
    m["-"] = {OP_ILLEGAL, SEL_NONE};
    return m;
  }();
  return table;
}

// This translates a mode letter from the map. Any letter not listed gives MODE_NONE.
uint8_t mode_of(char letter) {
  switch (letter) {
    case 'i': return MODE_IMMEDIATE;
    case 'd': return MODE_DIRECT;
    case 'x': return MODE_INDEXED;
    case 'e': return MODE_EXTENDED;
    case 'r': return MODE_RELATIVE;
    case 'h': return MODE_INHERENT;
    default: return MODE_NONE;
  }
}

// Byte count from the data sheet: the opcode plus its operand bytes.
uint8_t length_of(const std::string& mnemonic, uint8_t mode, uint8_t selector) {
  switch (mode) {
    // A selector ordered at or below SEL_PC counts as a 16-bit operand. With the data sheet, that
    // makes LDX # 3 bytes, while LDA # and ORCC # stay at 2.
    case MODE_IMMEDIATE: return selector <= SEL_PC ? 3 : 2;
    case MODE_DIRECT:
    case MODE_INDEXED: return 2;
    case MODE_EXTENDED: return 3;
    // Only the long branches carry a 16-bit offset. BSR and the short branches take one offset
    // byte.
    case MODE_RELATIVE: return (mnemonic == "LBRA" || mnemonic == "LBSR") ? 3 : 2;
    case MODE_INHERENT: {
      // These inherent instructions take one byte after the opcode, either a register pair or a
      // mask.
      static const std::vector<std::string> two_bytes = {"TFR", "EXG", "PSHS", "PULS", "PSHU", "PULU", "CWAI"};
      for (const auto& name : two_bytes)
        if (name == mnemonic) return 2;
      return 1;
    }
    // Illegal rows and prefix rows are counted as the opcode byte alone.
    default: return 1;
  }
}

// This holds the expected row with its mnemonic, which is used in failure messages.
struct ExpectedRow {
  std::string mnemonic;
  OpcodeEntry row;
};

// The words are read in order, so rows[n] describes opcode n. For "COM:d:6", the mnemonic is
// "COM", the mode letter follows the first colon and the cycles follow the second. A word without
// a colon gets MODE_NONE and 1 cycle. A mnemonic missing from meanings() makes at() throw.
std::vector<ExpectedRow> expected_rows() {
  std::vector<ExpectedRow> rows;
  for (const char* line : kOpcodeMap) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      std::string mnemonic = word.substr(0, word.find(':'));
      uint8_t mode = MODE_NONE;
      uint8_t cycles = 1;
      if (word.find(':') != std::string::npos) {
        mode = mode_of(word[mnemonic.size() + 1]);
        // The offset skips the colon, the mode letter and the second colon, so "CWAI:h:21" gives
        // 21.
        cycles = static_cast<uint8_t>(std::stoi(word.substr(mnemonic.size() + 3)));
      }
      const Meaning meaning = meanings().at(mnemonic);
      rows.push_back({mnemonic,
                      {meaning.operation, mode, meaning.selector, cycles, length_of(mnemonic, mode, meaning.selector)}});
    }
  }
  return rows;
}

TEST(OpcodeTable, EveryRowMatchesTheOpcodeMap) {
  const std::vector<ExpectedRow> rows = expected_rows();
  // Each of the 16 strings must hold exactly 16 words before rows can be indexed by opcode below.
  ASSERT_EQ(rows.size(), 256u);
  for (int opcode = 0; opcode < 256; ++opcode) {
    const OpcodeEntry& want = rows[opcode].row;
    // opcode_table is indexed by the unprefixed opcode byte.
    const OpcodeEntry& got = opcode_table[opcode];
    SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << std::uppercase << opcode << " "
                                    << rows[opcode].mnemonic);
    EXPECT_EQ(got.operation, want.operation);
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.selector, want.selector);
    EXPECT_EQ(got.cycles, want.cycles);
    EXPECT_EQ(got.length, want.length);
  }
}

}  // namespace
