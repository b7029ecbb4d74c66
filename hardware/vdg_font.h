// The character set of the display generator: 64 characters of 5x7 dots,
// and the lower-case letters the emulator shows for codes 1-26 when asked.
// The dot patterns are our own drawing of the chip's character shapes.
#pragma once
#include <array>
#include <cstdint>

constexpr int kGlyphRows = 7;
constexpr int kGlyphColumns = 5;

// One row a byte, the leftmost dot in bit 4.
using VdgGlyph = std::array<uint8_t, kGlyphRows>;

// By character code $00-$3F: "@", "A"-"Z", "[", "\", "]", up arrow, left
// arrow, space, "!"-"?".
extern const std::array<VdgGlyph, 64> kVdgCharacters;
// "a"-"z".
extern const std::array<VdgGlyph, 26> kVdgLowerCase;
