/*
 * Checks that the text starts with a digit before calling strtol, which would otherwise accept
 * spaces and a sign, then range-checks the number.
 */
#include "platform/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool parse_setting_number(const char* text, long lowest, long highest, long& value) {
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (errno == ERANGE || *end != '\0' || number < lowest || number > highest) return false;
  value = number;
  return true;
}
