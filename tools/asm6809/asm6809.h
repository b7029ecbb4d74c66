// A two-pass MC6809 assembler for the project's own ROM and test programs. Its
// instruction encodings come from the processor's opcode table, so what it
// assembles is what the emulator decodes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// An instruction's encoding for one addressing mode: the optional page prefix
// ($10 or $11, 0 for none) and the opcode byte.
struct Encoding {
  uint8_t prefix = 0;
  uint8_t opcode = 0;
};

enum class OperandForm : uint8_t { Inherent, Immediate, Direct, Indexed, Extended, Relative };

// The mnemonic's encoding in that form, read from the opcode table; nothing
// when the processor has no such instruction.
std::optional<Encoding> find_encoding(const std::string& mnemonic, OperandForm form);

// Reads an included or main source file; nothing when it cannot be read.
using SourceReader = std::function<std::optional<std::string>(const std::string& path)>;

struct AssemblyResult {
  std::map<uint16_t, uint8_t> memory;  // every assembled byte by address
  std::map<std::string, uint16_t> symbols;
  std::vector<std::string> errors;     // "file:line: message"
  bool ok() const { return errors.empty(); }
  // The bytes from first to last (inclusive); addresses nothing was assembled to hold $FF.
  std::vector<uint8_t> image(uint16_t first, uint16_t last) const;
};

// Assembles the file at path. INCLUDE names are taken relative to the folder of
// the file that includes them.
AssemblyResult assemble_file(const std::string& path, const SourceReader& read_source);
// The same with the file system as the source.
AssemblyResult assemble_file(const std::string& path);
