// The two passes: the first sizes every statement and places the labels, the
// second evaluates the operands and stores the bytes. A statement is sized in
// the second pass from what was known at that point of the first, so both
// passes agree on every address.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cpu_decode.h"
#include "core/cpu_opcode_table.h"
#include "tools/asm6809/asm6809.h"

namespace {

// The unknown flag spreads through every operator, so one undefined or later-defined symbol
// anywhere in an expression makes the whole result unknown. Callers then choose the long form,
// which keeps the sizes the same in both passes.
struct Value {
  int32_t number = 0;
  bool unknown = false;  // names a symbol not (yet) defined where the first pass sized it
};

// The table is filled in pass 1 and kept for pass 2. defined_at and known_early let pass 2 see
// each symbol exactly as pass 1 saw it at the same statement.
struct Symbol {
  int32_t value = 0;
  long defined_at = 0;       // the statement number of its definition
  bool known_early = true;   // its value was known when the first pass met its definition
};

// One instance lives through both passes. assemble_file resets pc, statement, ended and
// include_depth before each pass, while symbols and errors carry over.
struct Assembler {
  const SourceReader& read_source;
  AssemblyResult result = {};
  std::map<std::string, Symbol> symbols = {};
  int pass = 1;
  long statement = 0;  // counts statements in source order, the same in both passes
  uint16_t pc = 0;
  std::string file = {};
  int line = 0;
  int include_depth = 0;
  bool ended = false;

  // Both passes meet most errors; each is reported once.
  void error(const std::string& message) {
    // Before the first line of the main file there is no place to name.
    std::string text = file.empty() ? message : file + ":" + std::to_string(line) + ": " + message;
    if (std::find(result.errors.begin(), result.errors.end(), text) == result.errors.end()) result.errors.push_back(text);
  }

  // Pass 1 only advances pc, which is how it measures statement sizes. Pass 2 stores the byte, and
  // if the address already holds one, the first byte stays and an overlap is reported. pc wraps
  // from $FFFF to $0000.
  void emit(uint8_t byte) {
    if (pass == 2) {
      auto [slot, fresh] = result.memory.emplace(pc, byte);
      if (!fresh) {
        char text[64];
        std::snprintf(text, sizeof text, "overlaps earlier code at $%04X", pc);
        error(text);
      }
    }
    pc = static_cast<uint16_t>(pc + 1);
  }
  // High byte first, with the value cut to 16 bits: $1234 emits $12 then $34, and -2 emits $FF
  // then $FE.
  void emit_word(int32_t word) {
    emit(static_cast<uint8_t>(word >> 8));
    emit(static_cast<uint8_t>(word));
  }
};

// ---- Text scanning. ----

struct Cursor {
  // Holds only a reference, so the scanned string must outlive the cursor.
  const std::string& text;
  size_t at = 0;
  void skip_spaces() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  bool done() {
    skip_spaces();
    return at >= text.size();
  }
  // Skips blanks first and returns '\0' at the end of the text, which no syntax check matches.
  char peek() {
    skip_spaces();
    return at < text.size() ? text[at] : '\0';
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
};

// A symbol starts with a letter, '_', '.' or '@', and may continue with digits.
bool is_symbol_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@'; }
bool is_symbol_char(char c) { return is_symbol_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// ---- Expressions: + - * / with parentheses, unary minus, $hex %binary
// decimal 'c' numbers, symbols, and * for the statement's address. ----

struct ExpressionParser {
  Assembler& as;
  Cursor& cursor;
  uint16_t location;
  bool failed = false;

  void fail(const std::string& message) {
    if (!failed) as.error(message);
    failed = true;
  }

  // Scans any hex-digit characters but stops at the first digit that is too large for the base.
  // "%102" reads as 2 and leaves "2", and decimal "12AB" stops before "AB"; evaluate then reports
  // the leftover text.
  Value number(int base, const char* digits_name) {
    int32_t value = 0;
    size_t start = cursor.at;
    while (cursor.at < cursor.text.size() && std::isxdigit(static_cast<unsigned char>(cursor.text[cursor.at]))) {
      int digit = std::isdigit(static_cast<unsigned char>(cursor.text[cursor.at]))
                      ? cursor.text[cursor.at] - '0'
                      : std::toupper(static_cast<unsigned char>(cursor.text[cursor.at])) - 'A' + 10;
      if (digit >= base) break;
      value = value * base + digit;
      ++cursor.at;
    }
    if (cursor.at == start) fail(std::string("syntax error: ") + digits_name + " digits expected");
    // Values are cut to 16 bits, so 70000 reads as 4464.
    return {value & 0xFFFF, false};
  }

  Value symbol() {
    size_t start = cursor.at;
    while (cursor.at < cursor.text.size() && is_symbol_char(cursor.text[cursor.at])) ++cursor.at;
    std::string name = cursor.text.substr(start, cursor.at - start);
    auto found = as.symbols.find(name);
    if (found == as.symbols.end()) {
      // In pass 1 an undefined name reads as 0 and unknown. Only pass 2 reports it, by which point
      // every definition has been seen.
      if (as.pass == 2) fail("undefined symbol " + name);
      return {0, true};
    }
    // Sized as the first pass sized it: a later definition was not known then.
    bool unknown = found->second.defined_at > as.statement || !found->second.known_early;
    // A symbol defined later in the source is marked unknown even in pass 2, where its value is
    // final. Marking it this way makes pass 2 choose the same operand size that pass 1 chose.
    return {found->second.value, unknown};
  }

  // Unary signs, literals and symbols bind tightest. A '*' here means the location, while a '*'
  // after a value is multiplication: "*+2" is the location plus 2, and "2**" is twice the
  // location.
  Value primary() {
    char c = cursor.peek();
    if (c == '(') {
      ++cursor.at;
      Value inner = expression();
      if (!cursor.take(')')) fail("syntax error: ')' expected");
      return inner;
    }
    if (c == '-') {
      ++cursor.at;
      Value inner = primary();
      return {-inner.number, inner.unknown};
    }
    if (c == '+') {
      ++cursor.at;
      return primary();
    }
    if (c == '$') {
      ++cursor.at;
      return number(16, "hexadecimal");
    }
    if (c == '%') {
      ++cursor.at;
      return number(2, "binary");
    }
    if (c == '*') {
      ++cursor.at;
      // location is the statement's start address. FCB and FDB pass the same start for every item,
      // so "FCB *,*" emits the same byte twice.
      return {location, false};
    }
    // A character constant takes its closing quote optionally: 'A' and 'A both give 65.
    if (c == '\'') {
      if (cursor.at + 1 >= cursor.text.size()) {
        fail("syntax error: character expected after '");
        return {};
      }
      int32_t value = static_cast<unsigned char>(cursor.text[cursor.at + 1]);
      cursor.at += 2;
      if (cursor.at < cursor.text.size() && cursor.text[cursor.at] == '\'') ++cursor.at;
      return {value, false};
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return number(10, "decimal");
    if (is_symbol_start(c)) return symbol();
    fail(c ? std::string("syntax error at '") + c + "'" : "syntax error: value expected");
    return {};
  }

  // Works left to right, and division truncates toward zero, so -7/2 gives -3.
  Value term() {
    Value left = primary();
    for (;;) {
      char c = cursor.peek();
      if (c != '*' && c != '/') return left;
      ++cursor.at;
      Value right = primary();
      left.unknown |= right.unknown;
      if (c == '*') {
        left.number *= right.number;
      } else if (right.number == 0) {
        if (!right.unknown) fail("division by zero");
        left.number = 0;
      } else {
        left.number /= right.number;
      }
    }
  }

  // Lowest precedence and left to right: 10-2-3 gives 5. Results are not cut to 16 bits here; each
  // caller truncates or range-checks them.
  Value expression() {
    Value left = term();
    for (;;) {
      char c = cursor.peek();
      if (c != '+' && c != '-') return left;
      ++cursor.at;
      Value right = term();
      left.unknown |= right.unknown;
      left.number = c == '+' ? left.number + right.number : left.number - right.number;
    }
  }
};

// The text up to the first top-level comma (outside quotes, parentheses and
// brackets), trimmed; the cursor moves past the comma.
std::vector<std::string> split_operands(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A single-quoted character is copied whole, so ',' does not split: "FCB ',',1" gives two
    // parts.
    if (c == '\'' && i + 1 < text.size()) {
      current += c;
      current += text[++i];
      if (i + 1 < text.size() && text[i + 1] == '\'') current += text[++i];
      continue;
    }
    // Commas inside parentheses or brackets do not split, so "[n,X]" stays one part.
    // assemble_instruction relies on this when it counts parts.
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  // There is always at least one part, and empty text gives one empty part. PSH and PUL guard
  // against that case before reading register names.
  parts.push_back(current);
  for (std::string& part : parts) {
    size_t first = part.find_first_not_of(" \t");
    size_t last = part.find_last_not_of(" \t");
    part = first == std::string::npos ? "" : part.substr(first, last - first + 1);
  }
  return parts;
}

// A '<' before an operand forces the short form (direct page or 8-bit offset), and '>' forces the
// long form.
enum class Forcing { None, Short, Long };

struct Operand {
  Value value;
  Forcing forcing = Forcing::None;
  bool ok = true;
};

// Evaluates one whole expression text, with an optional < or > in front.
Operand evaluate(Assembler& as, const std::string& text, uint16_t location) {
  Cursor cursor{text};
  Operand operand;
  if (cursor.take('<')) operand.forcing = Forcing::Short;
  else if (cursor.take('>')) operand.forcing = Forcing::Long;
  ExpressionParser parser{as, cursor, location};
  operand.value = parser.expression();
  if (!parser.failed && !cursor.done()) parser.fail("syntax error at '" + text.substr(cursor.at) + "'");
  operand.ok = !parser.failed;
  return operand;
}

// Accepts -128 to 255, so both signed and unsigned bytes pass: -1 emits $FF, and 300 is an error.
// The check runs only in pass 2, where values are final.
void check_byte(Assembler& as, const Operand& operand) {
  if (as.pass == 2 && operand.ok && (operand.value.number < -128 || operand.value.number > 255))
    as.error("value " + std::to_string(operand.value.number) + " does not fit in a byte");
}

// ---- Instruction operands. ----

// Register codes of the TFR/EXG post-byte.
std::optional<int> transfer_code(const std::string& name) {
  // Codes 0-5 name 16-bit registers and 8-11 name 8-bit ones. assemble_post_byte compares sizes
  // with a test against 8.
  static const std::map<std::string, int> codes = {{"D", 0}, {"X", 1},  {"Y", 2},  {"U", 3},  {"S", 4},  {"PC", 5},
                                                   {"A", 8}, {"B", 9},  {"CC", 10}, {"DP", 11}};
  auto found = codes.find(upper(name));
  if (found == codes.end()) return std::nullopt;
  return found->second;
}

// The PSH/PUL mask bit of a register; the other stack register takes bit 6.
std::optional<int> stack_bit(const std::string& name, char stack) {
  std::string reg = upper(name);
  static const std::map<std::string, int> bits = {{"CC", 0x01}, {"A", 0x02}, {"B", 0x04}, {"D", 0x06},
                                                  {"DP", 0x08}, {"X", 0x10}, {"Y", 0x20}, {"PC", 0x80}};
  if (reg == (stack == 'S' ? "U" : "S")) return 0x40;
  auto found = bits.find(reg);
  if (found == bits.end()) return std::nullopt;
  return found->second;
}

// The index register bits (6-5) of a post-byte.
std::optional<int> index_bits(const std::string& name) {
  static const std::map<std::string, int> bits = {{"X", 0x00}, {"Y", 0x20}, {"U", 0x40}, {"S", 0x60}};
  auto found = bits.find(upper(name));
  if (found == bits.end()) return std::nullopt;
  return found->second;
}

// 5 bits allows -16 to 15, and 8 bits allows -128 to 127.
bool fits_signed(int32_t value, int bits) { return value >= -(1 << (bits - 1)) && value < (1 << (bits - 1)); }

// Post-byte and offset bytes of an indexed operand ("n,X", "[,Y++]", "[label]"...).
struct Indexed {
  uint8_t post_byte = 0;
  int offset_bytes = 0;  // 0, 1 or 2
  int32_t offset = 0;
};

std::optional<Indexed> encode_indexed(Assembler& as, std::string text, uint16_t instruction_end_without_offset) {
  bool indirect = false;
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') {
      as.error("syntax error: ']' expected");
      return std::nullopt;
    }
    indirect = true;
    text = text.substr(1, text.size() - 2);
  }
  std::vector<std::string> parts = split_operands(text);
  Indexed out;
  // A single bracketed expression is an extended indirect address. It always takes the $9F
  // post-byte and two address bytes.
  if (parts.size() == 1) {  // [n]: extended indirect
    if (!indirect) return std::nullopt;
    Operand operand = evaluate(as, parts[0], as.pc);
    out.post_byte = 0x9F;
    out.offset_bytes = 2;
    out.offset = operand.value.number;
    return out;
  }
  if (parts.size() != 2) {
    as.error("syntax error in indexed operand '" + text + "'");
    return std::nullopt;
  }
  const std::string& left = parts[0];
  std::string reg = upper(parts[1]);
  const uint8_t indirect_bit = indirect ? 0x10 : 0x00;

  // Auto increment and decrement.
  int pre = 0, post = 0;
  while (!reg.empty() && reg.front() == '-') reg.erase(0, 1), ++pre;
  while (!reg.empty() && reg.back() == '+') reg.pop_back(), ++post;
  if (reg == "PC" || reg == "PCR") {
    if (pre || post || left.empty()) {
      as.error("syntax error: the program counter takes an offset only");
      return std::nullopt;
    }
    Operand operand = evaluate(as, left, as.pc);
    bool relative = reg == "PCR";
    // A PCR offset counts from the end of the whole instruction, so the short test assumes one
    // offset byte. For example, at $1000 with no prefix the end without offset is $1002, and a
    // target of $1010 gives 13, which fits in $8C's 8-bit form. With plain PC the value itself is
    // the offset.
    int32_t short_offset = relative ? operand.value.number - (instruction_end_without_offset + 1) : operand.value.number;
    // An unknown value takes the 16-bit form unless forced short. Pass 2 sees the same unknown
    // flag, so the size does not change between passes.
    bool use_short = operand.forcing == Forcing::Short ||
                     (operand.forcing == Forcing::None && !operand.value.unknown && fits_signed(short_offset, 8));
    out.post_byte = static_cast<uint8_t>((use_short ? 0x8C : 0x8D) | indirect_bit);
    out.offset_bytes = use_short ? 1 : 2;
    out.offset = relative ? operand.value.number - (instruction_end_without_offset + out.offset_bytes) : operand.value.number;
    if (as.pass == 2 && use_short && !fits_signed(out.offset, 8)) as.error("offset out of 8-bit range");
    return out;
  }
  std::optional<int> rr = index_bits(reg);
  if (!rr) {
    as.error("unknown index register '" + parts[1] + "'");
    return std::nullopt;
  }
  if (pre || post) {
    // Rejects an offset combined with auto increment, three signs, or signs on both sides, such as
    // "---X" or "-X+".
    if (!left.empty() || pre > 2 || post > 2 || (pre && post)) {
      as.error("syntax error in indexed operand '" + text + "'");
      return std::nullopt;
    }
    if (indirect && (pre == 1 || post == 1)) {
      as.error("single increment and decrement cannot be indirect");
      return std::nullopt;
    }
    // Indexed by [decrements][increments]: ,R+ is $80, ,R++ is $81, ,-R is $82 and ,--R is $83.
    // The zero entries cannot be reached after the checks above. For example, [,Y++] gives
    // $81|$20|$10 = $B1.
    static constexpr uint8_t kAutoForms[3][3] = {{0, 0x80, 0x81}, {0x82, 0, 0}, {0x83, 0, 0}};
    out.post_byte = static_cast<uint8_t>(kAutoForms[pre][post] | *rr | indirect_bit);
    return out;
  }
  std::string accumulator = upper(left);
  if (left.empty() || accumulator == "A" || accumulator == "B" || accumulator == "D") {
    // No offset gives $84, A gives $86, B gives $85 and D gives $8B, each combined with the
    // register bits.
    uint8_t form = left.empty() ? 0x84 : accumulator == "A" ? 0x86 : accumulator == "B" ? 0x85 : 0x8B;
    out.post_byte = static_cast<uint8_t>(form | *rr | indirect_bit);
    return out;
  }
  Operand operand = evaluate(as, left, as.pc);
  int32_t offset = operand.value.number;
  out.offset = offset;
  bool known = !operand.value.unknown;
  // The 5-bit form packs the offset into the post-byte and is used only when the offset is
  // unforced, known and not indirect. "5,X" gives $05, and "-1,U" gives $40|$1F = $5F.
  if (operand.forcing == Forcing::None && known && !indirect && fits_signed(offset, 5)) {
    out.post_byte = static_cast<uint8_t>(*rr | (offset & 0x1F));
  } else if (operand.forcing == Forcing::Short || (operand.forcing == Forcing::None && known && fits_signed(offset, 8))) {
    out.post_byte = static_cast<uint8_t>(0x88 | *rr | indirect_bit);
    out.offset_bytes = 1;
    if (as.pass == 2 && !fits_signed(offset, 8)) as.error("offset out of 8-bit range");
  } else {
    out.post_byte = static_cast<uint8_t>(0x89 | *rr | indirect_bit);
    out.offset_bytes = 2;
  }
  return out;
}

// The page prefix, if any, comes before the opcode.
void emit_opcode(Assembler& as, const Encoding& encoding) {
  if (encoding.prefix) as.emit(encoding.prefix);
  as.emit(encoding.opcode);
}

// TFR, EXG, PSHS/PULS/PSHU/PULU and CWAI: the opcode and a post-byte.
void assemble_post_byte(Assembler& as, const std::string& mnemonic, const Encoding& encoding, const std::string& operands) {
  int post_byte = 0;
  std::vector<std::string> parts = split_operands(operands);
  if (mnemonic == "TFR" || mnemonic == "EXG") {
    std::optional<int> source = parts.size() == 2 ? transfer_code(parts[0]) : std::nullopt;
    std::optional<int> target = parts.size() == 2 ? transfer_code(parts[1]) : std::nullopt;
    if (!source || !target) {
      as.error(mnemonic + " needs two registers");
    } else if ((*source >= 8) != (*target >= 8)) {
      as.error(mnemonic + " between registers of different sizes");
    } else {
      // The source goes in the high nibble and the target in the low: TFR X,Y gives $12.
      post_byte = *source << 4 | *target;
    }
  } else if (mnemonic == "CWAI") {
    if (operands.empty() || operands[0] != '#') {
      as.error("CWAI needs an immediate operand");
    } else {
      Operand operand = evaluate(as, operands.substr(1), as.pc);
      check_byte(as, operand);
      post_byte = operand.value.number & 0xFF;
    }
  } else {  // PSHx / PULx
    // The last letter of the mnemonic, S or U, names the instruction's own stack for stack_bit.
    char stack = mnemonic.back();
    if (operands.empty()) as.error(mnemonic + " needs a list of registers");
    for (const std::string& name : operands.empty() ? std::vector<std::string>{} : parts) {
      std::optional<int> bit = stack_bit(name, stack);
      if (!bit) {
        as.error("cannot " + mnemonic + " register '" + name + "'");
        continue;
      }
      post_byte |= *bit;
    }
  }
  // Emitted even after an error, with a zero post-byte, so the statement keeps the same size in
  // both passes.
  emit_opcode(as, encoding);
  as.emit(static_cast<uint8_t>(post_byte));
}

void assemble_relative(Assembler& as, const std::string& mnemonic, const Encoding& encoding, const std::string& operands) {
  uint16_t start = as.pc;
  Operand target = evaluate(as, operands, start);
  // A branch is long when its unprefixed table entry is 3 bytes or when it has a prefix. The
  // length then counts prefix, opcode and offset bytes: BRA is 2 bytes and LBEQ is 4.
  bool long_branch = opcode_table[encoding.opcode].length == 3 || encoding.prefix;
  int length = (encoding.prefix ? 1 : 0) + 1 + (long_branch ? 2 : 1);
  // Counts from the address after the instruction: a BRA at $1000 aiming at itself gets -2,
  // emitted as $FE.
  int32_t offset = target.value.number - (start + length);
  emit_opcode(as, encoding);
  if (long_branch) {
    as.emit_word(offset);
  } else {
    if (as.pass == 2 && target.ok && !fits_signed(offset, 8))
      as.error(mnemonic + " target out of range (" + std::to_string(offset) + " bytes)");
    as.emit(static_cast<uint8_t>(offset));
  }
}

// Tries the forms in a fixed order: inherent (including post-byte instructions), relative,
// immediate '#', indexed (bracket or comma), then direct or extended.
void assemble_instruction(Assembler& as, const std::string& mnemonic, const std::string& operands) {
  auto encoding_for = [&](OperandForm form) { return find_encoding(mnemonic, form); };
  if (auto inherent = encoding_for(OperandForm::Inherent)) {
    // A 2-byte inherent entry in the opcode table marks an instruction that takes a post-byte.
    if (opcode_table[inherent->opcode].length == 2) return assemble_post_byte(as, mnemonic, *inherent, operands);
    if (!operands.empty()) as.error(mnemonic + " takes no operand");
    return emit_opcode(as, *inherent);
  }
  if (auto relative = encoding_for(OperandForm::Relative)) return assemble_relative(as, mnemonic, *relative, operands);
  if (operands.empty()) return as.error(mnemonic + " needs an operand");

  if (operands[0] == '#') {
    auto immediate = encoding_for(OperandForm::Immediate);
    if (!immediate) return as.error(mnemonic + " has no immediate form");
    Operand operand = evaluate(as, operands.substr(1), as.pc);
    emit_opcode(as, *immediate);
    // Reads the operand size from the table entry of the unprefixed opcode byte: 3 bytes means a
    // 16-bit immediate word.
    if (opcode_table[immediate->opcode].length == 3) return as.emit_word(operand.value.number);
    check_byte(as, operand);
    return as.emit(static_cast<uint8_t>(operand.value.number));
  }
  bool indexed_text = operands[0] == '[' || split_operands(operands).size() > 1;
  if (indexed_text) {
    auto indexed = encoding_for(OperandForm::Indexed);
    if (!indexed) return as.error(mnemonic + " has no indexed form");
    // The end address without offset counts the opcode, any prefix and the post-byte. PCR offsets
    // are measured from it.
    uint16_t end_without_offset = static_cast<uint16_t>(as.pc + (indexed->prefix ? 3 : 2));
    std::optional<Indexed> form = encode_indexed(as, operands, end_without_offset);
    // Nothing is emitted for a malformed indexed operand. Its error already stops the assembly
    // after the pass it occurs in.
    if (!form) return;
    emit_opcode(as, *indexed);
    as.emit(form->post_byte);
    if (form->offset_bytes == 1) as.emit(static_cast<uint8_t>(form->offset));
    if (form->offset_bytes == 2) as.emit_word(form->offset);
    return;
  }
  auto direct = encoding_for(OperandForm::Direct);
  auto extended = encoding_for(OperandForm::Extended);
  Operand operand = evaluate(as, operands, as.pc);
  // Direct is chosen only for a known, unforced value with a zero high byte: $0040 is direct and
  // $1040 is extended. Forward references stay extended in both passes.
  bool use_direct = direct && (operand.forcing == Forcing::Short ||
                               (operand.forcing == Forcing::None && !operand.value.unknown &&
                                (operand.value.number & 0xFF00) == 0));
  if (use_direct) {
    emit_opcode(as, *direct);
    return as.emit(static_cast<uint8_t>(operand.value.number));
  }
  if (!extended) return as.error(mnemonic + " has no extended form");
  emit_opcode(as, *extended);
  as.emit_word(operand.value.number);
}

// ---- Statements. ----

void assemble_source(Assembler& as, const std::string& path);

// Labels must land where the first pass put them; an EQU takes its final value
// in the second pass (it may name later symbols).
void define(Assembler& as, const std::string& label, int32_t value, bool known, bool is_label) {
  // An empty label is a no-op. Values are cut to 16 bits before they are stored.
  if (label.empty()) return;
  value &= 0xFFFF;
  if (as.pass == 1) {
    if (as.symbols.count(label)) return as.error("duplicate symbol " + label);
    // Records the statement number and whether the value was known, which symbol() later compares
    // with the current statement.
    as.symbols[label] = {value, as.statement, known};
    return;
  }
  Symbol& symbol = as.symbols[label];
  // A label whose pass-2 address differs from its pass-1 address means a statement changed size
  // between passes. An EQU (is_label false) simply takes its pass-2 value.
  if (is_label && symbol.value != value) as.error("label " + label + " moved between the passes");
  symbol.value = value;
}

void assemble_directive(Assembler& as, const std::string& name, const std::string& label, const std::string& operands,
                        bool& handled) {
  handled = true;
  if (name == "EQU") {
    if (label.empty()) return as.error("EQU needs a label");
    Operand operand = evaluate(as, operands, as.pc);
    // The value is known early only if the EQU's operand was known when pass 1 met it. References
    // then inherit that state.
    return define(as, label, operand.value.number, !operand.value.unknown, false);
  }
  static const char* const kDirectives[] = {"ORG", "RMB", "FCB", "FDB", "FCC", "INCLUDE", "END"};
  if (std::find(std::begin(kDirectives), std::end(kDirectives), name) == std::end(kDirectives)) {
    handled = false;
    return;
  }
  // The label takes pc before the directive acts, so a label on an ORG line gets the old address,
  // not the new one.
  define(as, label, as.pc, true, true);
  const uint16_t location = as.pc;  // what * stands for in the whole statement
  if (name == "ORG" || name == "RMB") {
    Operand operand = evaluate(as, operands, as.pc);
    // ORG and RMB move pc, so their values must be known in pass 1 for both passes to agree. RMB
    // emits nothing, and image() fills those addresses with $FF.
    if (operand.value.unknown) return as.error(name + " needs a value known at this point");
    if (name == "ORG") as.pc = static_cast<uint16_t>(operand.value.number);
    else as.pc = static_cast<uint16_t>(as.pc + operand.value.number);
  } else if (name == "FCB") {
    for (const std::string& part : split_operands(operands)) {
      Operand operand = evaluate(as, part, location);
      check_byte(as, operand);
      as.emit(static_cast<uint8_t>(operand.value.number));
    }
  } else if (name == "FDB") {
    // FDB words are cut to 16 bits without a range check.
    for (const std::string& part : split_operands(operands)) as.emit_word(evaluate(as, part, location).value.number);
  } else if (name == "FCC") {
    // Any first character is the delimiter: /HI/ and "HI" both emit two bytes. Only blanks may
    // follow the closing delimiter, because fcc_operand has already removed any comment.
    if (operands.size() < 2 || operands.find(operands[0], 1) == std::string::npos)
      return as.error("syntax error: FCC needs a delimited string");
    size_t end = operands.find(operands[0], 1);
    for (size_t i = 1; i < end; ++i) as.emit(static_cast<uint8_t>(operands[i]));
    if (operands.find_first_not_of(" \t", end + 1) != std::string::npos) as.error("syntax error after the FCC string");
  } else if (name == "INCLUDE") {
    if (operands.size() < 2 || operands.front() != '"' || operands.back() != '"')
      return as.error("INCLUDE needs a file name in double quotes");
    // The included name is taken relative to the including file's folder. file and line are saved
    // and restored so that errors after the include still name the including file.
    std::filesystem::path included = std::filesystem::path(as.file).parent_path() / operands.substr(1, operands.size() - 2);
    std::string file = as.file;
    int line = as.line;
    assemble_source(as, included.string());
    as.file = file;
    as.line = line;
  } else {  // END
    // ended stays set, and every enclosing assemble_source loop tests it, so END also stops the
    // files that included this one.
    as.ended = true;
  }
}

// The operand text up to a ';' comment (quotes and character constants may hold one).
std::string strip_comment(const std::string& text) {
  std::string kept;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A ';' inside double quotes, or right after a single quote, belongs to the operand: FCB ';'
    // keeps its character.
    if (!quoted && c == ';') break;
    if (!quoted && c == '\'' && i + 1 < text.size()) {
      kept += c;
      kept += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    kept += c;
  }
  while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back()))) kept.pop_back();
  return kept;
}

// FCC's operand is a string between two copies of its first character.
std::string fcc_operand(const std::string& text) {
  // Comment stripping starts after the closing delimiter, so FCC "a;b" ; note keeps "a;b".
  size_t end = text.size() < 2 ? std::string::npos : text.find(text[0], 1);
  if (end == std::string::npos) return text;
  return text.substr(0, end + 1) + strip_comment(text.substr(end + 1));
}

void assemble_line(Assembler& as, const std::string& text) {
  // Only an empty line or one starting with '*' or ';' is skipped without counting a statement.
  if (text.empty() || text[0] == '*' || text[0] == ';') return;  // comment lines
  Cursor cursor{text};
  std::string label;
  // A label starts in column one and may end in a colon. A digit in column one is an error.
  if (text[0] != ' ' && text[0] != '\t') {
    while (cursor.at < text.size() && is_symbol_char(text[cursor.at])) ++cursor.at;
    label = text.substr(0, cursor.at);
    if (label.empty() || !is_symbol_start(label[0])) return as.error("syntax error: a label must start with a letter");
    if (cursor.at < text.size() && text[cursor.at] == ':') ++cursor.at;
  }
  cursor.skip_spaces();
  size_t start = cursor.at;
  while (cursor.at < text.size() && !std::isspace(static_cast<unsigned char>(text[cursor.at])) && text[cursor.at] != ';')
    ++cursor.at;
  std::string name = upper(text.substr(start, cursor.at - start));
  cursor.skip_spaces();
  std::string rest = text.substr(cursor.at);
  std::string operands = name == "FCC" ? fcc_operand(rest) : strip_comment(rest);
  // Counted before the label is defined, so "here BRA here" finds its label at the same statement
  // number and treats it as known. The count runs the same in both passes.
  ++as.statement;
  // A line holding only a label marks the current address.
  if (name.empty()) return define(as, label, as.pc, true, true);
  bool handled = false;
  assemble_directive(as, name, label, operands, handled);
  if (handled) return;
  define(as, label, as.pc, true, true);
  bool known = false;
  for (OperandForm form : {OperandForm::Inherent, OperandForm::Immediate, OperandForm::Direct, OperandForm::Indexed,
                           OperandForm::Extended, OperandForm::Relative})
    known |= find_encoding(name, form).has_value();
  // An unknown mnemonic emits nothing. Its error keeps pass 2 from running.
  if (!known) return as.error("unknown instruction " + name);
  assemble_instruction(as, name, operands);
}

void assemble_source(Assembler& as, const std::string& path) {
  // Allows at most 17 open files (the main file and 16 nested includes), which also ends a file
  // that includes itself.
  if (as.include_depth > 16) return as.error("INCLUDE nested too deeply at " + path);
  std::optional<std::string> source = as.read_source(path);
  if (!source) return as.error("cannot read " + path);
  ++as.include_depth;
  as.file = path;
  as.line = 0;
  std::istringstream lines(*source);
  std::string raw;
  while (!as.ended && std::getline(lines, raw)) {
    // Removes the CR of CR LF line ends.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ++as.line;
    assemble_line(as, raw);
  }
  --as.include_depth;
}

}  // namespace

std::vector<uint8_t> AssemblyResult::image(uint16_t first, uint16_t last) const {
  std::vector<uint8_t> bytes;
  // The address is 32-bit so that a last address of $FFFF ends the loop instead of wrapping.
  for (uint32_t address = first; address <= last; ++address) {
    auto found = memory.find(static_cast<uint16_t>(address));
    bytes.push_back(found == memory.end() ? 0xFF : found->second);
  }
  return bytes;
}

AssemblyResult assemble_file(const std::string& path, const SourceReader& read_source) {
  Assembler as{.read_source = read_source};
  // Pass 2 runs only if pass 1 had no errors. It reuses pass 1's symbol table, where every forward
  // reference is already defined.
  for (as.pass = 1; as.pass <= 2; ++as.pass) {
    as.pc = 0;
    as.statement = 0;
    as.ended = false;
    as.include_depth = 0;
    assemble_source(as, path);
    if (!as.result.errors.empty()) break;
  }
  // Symbols are copied even when assembly failed, each cut to 16 bits.
  for (const auto& [name, symbol] : as.symbols) as.result.symbols[name] = static_cast<uint16_t>(symbol.value);
  return as.result;
}

AssemblyResult assemble_file(const std::string& path) {
  return assemble_file(path, [](const std::string& file) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    // A directory is refused even when the stream opened it.
    if (!in || std::filesystem::is_directory(file)) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  });
}
