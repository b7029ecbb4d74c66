#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cpu_decode.h"
#include "core/machine.h"
#include "support/fresh_machine.h"
#include "tools/asm6809/asm6809.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Assembles in-memory files; "main.asm" is the program.
AssemblyResult assemble(const std::map<std::string, std::string>& files) {
  return assemble_file("main.asm", [&](const std::string& path) -> std::optional<std::string> {
    auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  });
}

AssemblyResult assemble(const std::string& source) { return assemble({{"main.asm", source}}); }

// The bytes of one statement assembled at $4000, between the labels back ($3FF0),
// near (after the statement) and far ($4200). A label defined later than the
// statement is not known when the first pass sizes it, so it gets the long form.
Bytes assemble_statement(const std::string& statement) {
  AssemblyResult result = assemble("zero EQU 0\nlow EQU $12\n ORG $3FF0\nback FCB 0\n ORG $4000\n " + statement +
                                   "\nnear FCB 0\n ORG $4200\nfar FCB 0\n");
  EXPECT_TRUE(result.ok()) << statement << ": " << (result.errors.empty() ? "" : result.errors[0]);
  Bytes bytes;
  for (uint16_t address = 0x4000; result.memory.count(address) && address < result.symbols["near"]; ++address)
    bytes.push_back(result.memory[address]);
  return bytes;
}

std::string hex(const Bytes& bytes) {
  std::string text;
  char byte[4];
  for (uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  return text;
}

// One instruction in each addressing mode: the bytes, and what the processor's
// decoder makes of them.
constexpr uint8_t kSelectorSetAtRunTime = 0xFF;  // TFR, EXG and SWI choose it themselves

struct ModeCase {
  const char* statement;
  Bytes bytes;
  uint8_t operation;
  uint8_t selector;
  uint8_t mode;
};

const ModeCase kModeCases[] = {
    {"NOP", {0x12}, OP_NOP, SEL_NONE, MODE_INHERENT},
    {"CLRA", {0x4F}, OP_CLR, SEL_A, MODE_INHERENT},
    {"ASLB", {0x58}, OP_LSL, SEL_B, MODE_INHERENT},
    {"SWI2", {0x10, 0x3F}, OP_SWI, kSelectorSetAtRunTime, MODE_INHERENT},
    {"SWI3", {0x11, 0x3F}, OP_SWI, kSelectorSetAtRunTime, MODE_INHERENT},
    {"LDA #$41", {0x86, 0x41}, OP_LD8, SEL_A, MODE_IMMEDIATE},
    {"LDD #$1234", {0xCC, 0x12, 0x34}, OP_LD16, SEL_D, MODE_IMMEDIATE},
    {"LDY #-2", {0x10, 0x8E, 0xFF, 0xFE}, OP_LD16, SEL_Y, MODE_IMMEDIATE},
    {"LDS #$7F00", {0x10, 0xCE, 0x7F, 0x00}, OP_LD16, SEL_S, MODE_IMMEDIATE},
    {"CMPD #1", {0x10, 0x83, 0x00, 0x01}, OP_CMP16, SEL_D, MODE_IMMEDIATE},
    {"CMPU #1", {0x11, 0x83, 0x00, 0x01}, OP_CMP16, SEL_U, MODE_IMMEDIATE},
    {"CMPY #1", {0x10, 0x8C, 0x00, 0x01}, OP_CMP16, SEL_Y, MODE_IMMEDIATE},
    {"CMPS #1", {0x11, 0x8C, 0x00, 0x01}, OP_CMP16, SEL_S, MODE_IMMEDIATE},
    {"ANDCC #$AF", {0x1C, 0xAF}, OP_AND, SEL_CC, MODE_IMMEDIATE},
    {"ORCC #$50", {0x1A, 0x50}, OP_OR, SEL_CC, MODE_IMMEDIATE},
    {"LDA $12", {0x96, 0x12}, OP_LD8, SEL_A, MODE_DIRECT},
    {"LDA <$1234", {0x96, 0x34}, OP_LD8, SEL_A, MODE_DIRECT},
    {"INC low", {0x0C, 0x12}, OP_INC, SEL_MEM, MODE_DIRECT},
    {"STY <$20", {0x10, 0x9F, 0x20}, OP_ST16, SEL_Y, MODE_DIRECT},
    {"JSR <$30", {0x9D, 0x30}, OP_BRANCH, SEL_NONE, MODE_DIRECT},
    {"LDA $1234", {0xB6, 0x12, 0x34}, OP_LD8, SEL_A, MODE_EXTENDED},
    {"LDA >$12", {0xB6, 0x00, 0x12}, OP_LD8, SEL_A, MODE_EXTENDED},
    {"LDA far", {0xB6, 0x42, 0x00}, OP_LD8, SEL_A, MODE_EXTENDED},  // a later label: sized long
    {"STS $5000", {0x10, 0xFF, 0x50, 0x00}, OP_ST16, SEL_S, MODE_EXTENDED},
    {"JMP $8000", {0x7E, 0x80, 0x00}, OP_BRANCH, SEL_MEM, MODE_EXTENDED},
    {"LEAX 5,X", {0x30, 0x05}, OP_LEA, SEL_X, MODE_INDEXED},
    {"LDU ,S", {0xEE, 0xE4}, OP_LD16, SEL_U, MODE_INDEXED},
    {"BRA near", {0x20, 0x00}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"BNE *", {0x26, 0xFE}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"BSR near", {0x8D, 0x00}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"LBRA far", {0x16, 0x01, 0xFD}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"LBSR far", {0x17, 0x01, 0xFD}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"LBEQ far", {0x10, 0x27, 0x01, 0xFC}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"LBCS *", {0x10, 0x25, 0xFF, 0xFC}, OP_BRANCH, SEL_NONE, MODE_RELATIVE},
    {"TFR A,DP", {0x1F, 0x8B}, OP_TFR, kSelectorSetAtRunTime, MODE_INHERENT},
    {"EXG X,Y", {0x1E, 0x12}, OP_EXG, kSelectorSetAtRunTime, MODE_INHERENT},
    {"PSHS A,B,X,U", {0x34, 0x56}, OP_PSH, SEL_S, MODE_INHERENT},
    {"PULU D,S,PC", {0x37, 0xC6}, OP_PUL, SEL_U, MODE_INHERENT},
    {"PSHS CC,DP,Y,PC", {0x34, 0xA9}, OP_PSH, SEL_S, MODE_INHERENT},
    {"CWAI #$EF", {0x3C, 0xEF}, OP_CWAI, SEL_CC, MODE_INHERENT},
};

// The assembled bytes are the expected ones, and the processor decodes them
// as the same instruction, reading exactly those bytes.
TEST(Asm6809, EveryAddressingModeAssemblesToWhatTheDecoderRuns) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.statement);
    Bytes bytes = assemble_statement(c.statement);
    EXPECT_EQ(hex(bytes), hex(c.bytes));
    if (bytes.empty()) continue;
    fresh_machine();
    for (size_t i = 0; i < bytes.size(); ++i) bus.address_space[0x4000 + i] = bytes[i];
    cpu.pc = 0x4000;
    cpu_fetch_opcode();
    cpu_execute();
    EXPECT_EQ(decode_state.operation, c.operation);
    if (c.selector != kSelectorSetAtRunTime) {
      EXPECT_EQ(decode_state.selector, c.selector);
    }
    EXPECT_EQ(decode_state.entry->mode, c.mode);
    EXPECT_EQ(decode_state.next_pc, 0x4000 + bytes.size());
  }
}

// Every indexed form, checked against hand-assembled bytes (LDA is $A6).
TEST(Asm6809, IndexedFormsMatchHandAssembly) {
  const std::pair<const char*, Bytes> cases[] = {
      {",X", {0x84}},           {",Y+", {0xA0}},          {",U++", {0xC1}},         {",-S", {0xE2}},
      {",--X", {0x83}},         {"A,X", {0x86}},          {"B,Y", {0xA5}},          {"D,U", {0xCB}},
      {"zero,X", {0x00}},       {"5,X", {0x05}},          {"-16,X", {0x10}},        {"15,Y", {0x2F}},
      {"-17,X", {0x88, 0xEF}},  {"127,S", {0xE8, 0x7F}},  {"-128,U", {0xC8, 0x80}}, {"128,X", {0x89, 0x00, 0x80}},
      {"<5,X", {0x88, 0x05}},   {">5,X", {0x89, 0x00, 0x05}}, {"far,X", {0x89, 0x42, 0x00}},
      {"[,X]", {0x94}},         {"[,Y++]", {0xB1}},       {"[,--U]", {0xD3}},       {"[A,X]", {0x96}},
      {"[B,S]", {0xF5}},        {"[D,Y]", {0xBB}},        {"[5,X]", {0x98, 0x05}},  {"[300,X]", {0x99, 0x01, 0x2C}},
      {"back,PCR", {0x8C, 0xED}}, {"*,PCR", {0x8C, 0xFD}}, {"near,PCR", {0x8D, 0x00, 0x00}},
      {"far,PCR", {0x8D, 0x01, 0xFC}}, {"[back,PCR]", {0x9C, 0xED}}, {"[$1234]", {0x9F, 0x12, 0x34}}, {"3,PC", {0x8C, 0x03}},
  };
  for (const auto& [operand, post] : cases) {
    SCOPED_TRACE(operand);
    Bytes expected = {0xA6};
    expected.insert(expected.end(), post.begin(), post.end());
    EXPECT_EQ(hex(assemble_statement(std::string("LDA ") + operand)), hex(expected));
  }
  // With a page prefix the PC-relative offset counts from the longer instruction.
  EXPECT_EQ(hex(assemble_statement("LDY back,PCR")), hex({0x10, 0xAE, 0x8C, 0xEC}));
  EXPECT_EQ(hex(assemble_statement("LEAX [far]")), hex({0x30, 0x9F, 0x42, 0x00}));
}

TEST(Asm6809, IndexedOperandsDecodeToTheAddressTheyName) {
  AssemblyResult result = assemble(" ORG $4000\n LDX #$1000\n LEAY 300,X\n LEAU table,PCR\n LEAS -3,Y\n"
                                   " BRA *\ntable FCB 1\n");
  ASSERT_TRUE(result.ok());
  fresh_machine();
  for (const auto& [address, byte] : result.memory) bus.address_space[address] = byte;
  cpu.pc = 0x4000;
  for (int i = 0; i < 4; ++i) {
    cpu_fetch_opcode();
    cpu_execute();
  }
  EXPECT_EQ(cpu.y, 0x1000 + 300);
  EXPECT_EQ(cpu.u, result.symbols["table"]);
  EXPECT_EQ(cpu.s, 0x1000 + 300 - 3);
}

TEST(Asm6809, ExpressionsAndDirectives) {
  AssemblyResult result = assemble(
      "size EQU end-start   ; a later label\n"
      " ORG $100\n"
      "start FCB 2+3*4, (2+3)*4, 100/7, -1, %1010, 'A, 'B'+1\n"
      " FDB $1234, start, *  ; * is the statement's address\n"
      " FCC /A;B/ ; the string holds a semicolon\n"
      " RMB 2\n"
      "after FCB size\n"
      "end\n");
  ASSERT_TRUE(result.ok()) << result.errors[0];
  EXPECT_EQ(hex(result.image(0x100, 0x112)),
            hex({14, 20, 14, 0xFF, 10, 'A', 'C', 0x12, 0x34, 0x01, 0x00, 0x01, 0x07, 'A', ';', 'B', 0xFF, 0xFF, 0x13}));
  EXPECT_EQ(result.symbols["after"], 0x112);
}

TEST(Asm6809, IncludedFilesAreTakenFromTheIncludingFilesFolder) {
  AssemblyResult result = assemble({{"main.asm", " ORG $10\n INCLUDE \"lib/part.asm\"\n FCB value\n"},
                                    {"lib/part.asm", "value EQU 7\n INCLUDE \"more.asm\"\n"},
                                    {"lib/more.asm", " FCB 9\n"}});
  ASSERT_TRUE(result.ok()) << result.errors[0];
  EXPECT_EQ(hex(result.image(0x10, 0x11)), hex({9, 7}));
}

// Each error names the file and line where it is.
TEST(Asm6809, ErrorsNameFileAndLine) {
  const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
      {{{"main.asm", " NOP\n FROB $10\n"}}, "main.asm:2: unknown instruction FROB"},
      {{{"main.asm", " LDA missing\n"}}, "main.asm:1: undefined symbol missing"},
      {{{"main.asm", " ORG 0\n BRA there\n RMB 200\nthere NOP\n"}}, "main.asm:2: BRA target out of range (200 bytes)"},
      {{{"main.asm", " LDA #300\n"}}, "main.asm:1: value 300 does not fit in a byte"},
      {{{"main.asm", " LDA 1,Q\n"}}, "main.asm:1: unknown index register 'Q'"},
      {{{"main.asm", "a NOP\na NOP\n"}}, "main.asm:2: duplicate symbol a"},
      {{{"main.asm", " INCLUDE \"gone.asm\"\n"}}, "main.asm:1: cannot read gone.asm"},
      {{{"main.asm", "\n INCLUDE \"bad.asm\"\n"}, {"bad.asm", " NOP\n\n LDA (1\n"}}, "bad.asm:3: syntax error: ')' expected"},
      {{{"main.asm", " LDA [,X+]\n"}}, "main.asm:1: single increment and decrement cannot be indirect"},
      {{{"main.asm", " TFR A,X\n"}}, "main.asm:1: TFR between registers of different sizes"},
      {{{"main.asm", " ORG 0\n NOP\n ORG 0\n NOP\n"}}, "main.asm:4: overlaps earlier code at $0000"},
      {{{"main.asm", " FCB 1/0\n"}}, "main.asm:1: division by zero"},
      {{{"main.asm", " PSHS\n"}}, "main.asm:1: PSHS needs a list of registers"},
      {{{"other.asm", ""}}, "cannot read main.asm"},
  };
  for (const auto& [files, message] : cases) {
    SCOPED_TRACE(message);
    AssemblyResult result = assemble(files);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.errors[0], message);
  }
}

}  // namespace
