#include "support/mini_assembler.h"

#include <algorithm>
#include <stdexcept>

MiniAssembler& MiniAssembler::label(const std::string& name) {
  labels_[name] = here();
  return *this;
}

MiniAssembler& MiniAssembler::emit(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes);
  return *this;
}

MiniAssembler& MiniAssembler::word(uint16_t value) {
  return emit({static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

MiniAssembler& MiniAssembler::absolute(std::initializer_list<uint8_t> opcode, const std::string& target) {
  emit(opcode);
  fixups_.push_back({bytes_.size(), FixupKind::Absolute, target});
  return word(0);
}

MiniAssembler& MiniAssembler::branch(uint8_t opcode, const std::string& target) {
  emit({opcode});
  fixups_.push_back({bytes_.size(), FixupKind::Relative8, target});
  return emit({0});
}

std::vector<uint8_t> MiniAssembler::finish() const {
  std::vector<uint8_t> out = bytes_;
  for (const Fixup& fixup : fixups_) {
    const auto found = labels_.find(fixup.target);
    if (found == labels_.end()) throw std::logic_error("no label " + fixup.target);
    const uint16_t target = found->second;
    if (fixup.kind == FixupKind::Absolute) {
      out[fixup.offset] = static_cast<uint8_t>(target >> 8);
      out[fixup.offset + 1] = static_cast<uint8_t>(target);
      continue;
    }
    const int distance = target - (origin_ + static_cast<int>(fixup.offset) + 1);
    if (distance < -128 || distance > 127) throw std::logic_error("branch too far to " + fixup.target);
    out[fixup.offset] = static_cast<uint8_t>(distance);
  }
  return out;
}

void MiniAssembler::place(uint8_t* memory) const {
  const std::vector<uint8_t> program = finish();
  std::copy(program.begin(), program.end(), memory + origin_);
}
