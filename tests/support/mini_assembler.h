// A few helpers for writing small 6809 test programs by hand: bytes are given
// as opcodes (with the mnemonic in a comment), branches and absolute operands
// name labels, which are resolved when the program is finished.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class MiniAssembler {
 public:
  explicit MiniAssembler(uint16_t origin) : origin_(origin) {}

  uint16_t here() const { return static_cast<uint16_t>(origin_ + bytes_.size()); }
  MiniAssembler& label(const std::string& name);
  MiniAssembler& emit(std::initializer_list<uint8_t> bytes);
  MiniAssembler& word(uint16_t value);
  // Opcode bytes followed by the label's address (extended mode, JSR, JMP, LDX #).
  MiniAssembler& absolute(std::initializer_list<uint8_t> opcode, const std::string& target);
  // An 8-bit relative branch (BRA $20, BNE $26, BSR $8D ...) to the label.
  MiniAssembler& branch(uint8_t opcode, const std::string& target);

  uint16_t address_of(const std::string& name) const { return labels_.at(name); }
  // The program with every label filled in; an unknown label is a test bug and throws.
  std::vector<uint8_t> finish() const;
  // Copies the finished program into memory at its origin.
  void place(uint8_t* memory) const;

 private:
  enum class FixupKind { Absolute, Relative8 };
  struct Fixup {
    size_t offset;  // of the operand
    FixupKind kind;
    std::string target;
  };
  uint16_t origin_;
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint16_t> labels_;
  std::vector<Fixup> fixups_;
};
