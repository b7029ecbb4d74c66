// The PC's console font: a code page 437 bitmap font read from a PSF1 file,
// as Linux consoles use them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 256 glyphs 8 pixels wide, one byte a row.
constexpr int kGlyphHeight = 16;
struct BitmapFont {
  std::vector<uint8_t> glyphs;  // 256 * kGlyphHeight rows, bit 7 leftmost
};

// Debian's console-data package installs it.
constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Reads a PSF1 font (gzip-compressed or plain); only its first 256 glyphs
// are read, however long the file. On failure error says why.
bool load_psf_font(const std::string& path, BitmapFont& font, std::string& error);
