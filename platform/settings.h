// The environment settings of the Linux version (ORVELLE_SPEED, ORVELLE_FIELDS ...).
#pragma once

// A whole number from lowest to highest written in decimal digits alone (no
// sign, no spaces); false for anything else, a number too large for a long
// included.
bool parse_setting_number(const char* text, long lowest, long highest, long& value);
