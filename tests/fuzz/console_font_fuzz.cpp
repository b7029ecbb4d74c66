// The console font loader on any file (gzip-compressed when the input starts
// with gzip's magic bytes, plain otherwise): a font is read only when the
// file holds a PSF1 header with 16-line glyphs and all 256 of them, and is
// then exactly those glyphs; anything else is refused with a reason and
// leaves the font as it was.
#include <algorithm>
#include <span>
#include <string>

#include "platform/console_font.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_scratch_folder();
  const std::span<const uint8_t> file(data, size);
  fuzz_write_file("font.psf", file);
  BitmapFont font;
  font.glyphs = {1, 2, 3};
  std::string error;
  const bool loaded = load_psf_font("font.psf", font, error);
  const bool compressed = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  if (!loaded) {
    FUZZ_CHECK(!error.empty() && font.glyphs == (std::vector<uint8_t>{1, 2, 3}));
    return 0;
  }
  FUZZ_CHECK(font.glyphs.size() == 256u * kGlyphHeight);
  if (compressed) return 0;
  FUZZ_CHECK(size >= 4 + font.glyphs.size() && data[0] == 0x36 && data[1] == 0x04 && data[3] == kGlyphHeight);
  FUZZ_CHECK(std::equal(font.glyphs.begin(), font.glyphs.end(), data + 4));
  return 0;
}
