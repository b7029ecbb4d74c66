// Code page 437, the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <string>

// The Unicode character a PC screen shows for a code page 437 byte. Control
// codes 1-31 and 127 are the screen's graphic symbols; 0 shows as a space.
char16_t cp437_to_unicode(uint8_t character);

// Appends one character of Unicode's basic plane to text in UTF-8.
void append_utf8(std::string& text, char16_t character);
