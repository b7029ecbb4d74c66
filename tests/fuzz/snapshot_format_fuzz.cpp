// Snapshot data sections: any input is a section. Only the four forms'
// lengths have another variant, of the same form's other length with the
// same title; converting an ordinary section twice gives it back, and a
// debug one comes back as the ordinary section it gave. The title of any
// file name is its first 32 characters upper-cased, zero padded and ended.
#include <cctype>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "media/formats/snapshot_format.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check_variants(std::span<const uint8_t> section) {
  const SnapshotForm* form = snapshot_form_for_length(section.size());
  const std::optional<std::vector<uint8_t>> other = snapshot_other_variant(section);
  FUZZ_CHECK(other.has_value() == (form != nullptr));
  if (!other) return;
  const SnapshotForm* other_form = snapshot_form_for_length(other->size());
  FUZZ_CHECK(other_form && other_form->long_form == form->long_form && other_form->debug != form->debug);
  FUZZ_CHECK(std::equal(section.begin(), section.begin() + snapshot_title_size, other->begin()));
  const std::optional<std::vector<uint8_t>> back = snapshot_other_variant(*other);
  FUZZ_CHECK(back.has_value());
  if (form->debug) {
    FUZZ_CHECK(snapshot_other_variant(*back) == other);
  } else {
    FUZZ_CHECK(std::equal(section.begin(), section.end(), back->begin(), back->end()));
  }
}

void check_title(std::string_view file_name) {
  const SnapshotTitle title = snapshot_title(file_name);
  for (size_t i = 0; i < snapshot_title_size; ++i) {
    const uint8_t expected = i < std::min(file_name.size(), snapshot_title_text_length)
                                 ? static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(file_name[i])))
                                 : 0;
    FUZZ_CHECK(title[i] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> section(data, size);
  check_variants(section);
  check_title(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 2) {
    const uint16_t pc = static_cast<uint16_t>(data[0] | data[1] << 8);
    const SnapshotTitle title = snapshot_title({});
    FUZZ_CHECK(snapshot_short_section(title, pc, std::nullopt).size() == 35);
    FUZZ_CHECK(snapshot_short_section(title, pc, pc).size() == 39);
  }
  return 0;
}
