#include "platform/console_font.h"

#include <zlib.h>

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr size_t kPsf1HeaderSize = 4;
constexpr size_t kGlyphs = 256;
constexpr size_t kGlyphBytes = kGlyphs * kGlyphHeight;

// Up to limit bytes of the file, unpacked if it is compressed; false when it
// cannot be read.
bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.resize(limit);
  const int got = gzread(file, bytes.data(), static_cast<unsigned>(limit));
  gzclose(file);
  if (got < 0) return false;
  bytes.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

bool load_psf_font(const std::string& path, BitmapFont& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!read_file_start(path, kPsf1HeaderSize + kGlyphBytes, bytes)) {
    error = "cannot read the console font " + path + "; it comes with the Debian package console-data";
    return false;
  }
  if (bytes.size() < kPsf1HeaderSize || bytes[0] != kPsf1Magic[0] || bytes[1] != kPsf1Magic[1]) {
    error = path + " is not a PSF1 console font";
    return false;
  }
  const int height = bytes[3];
  if (height != kGlyphHeight) {
    error = path + " holds " + std::to_string(height) + "-line glyphs; 16-line ones are needed";
    return false;
  }
  if (bytes.size() < kPsf1HeaderSize + kGlyphBytes) {
    error = path + " ends before its 256th glyph";
    return false;
  }
  font.glyphs.assign(bytes.begin() + kPsf1HeaderSize, bytes.end());
  return true;
}
