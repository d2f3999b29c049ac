#include "base/Numbers.h"

#include <cctype>
#include <cstdlib>
#include <string>

uint32_t ipow(uint32_t base, uint32_t exponent) {
  uint32_t result = base;
  for (uint32_t i = 1; i < exponent; ++i) result *= base;
  return result;
}

namespace {

// White space and digits as the C locale has them, which the program never
// leaves: tested inline, as the readers test every character of a file.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t readNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that the lowest value fits.
  const int64_t lowest = INT32_MIN;
  int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 - (text[i] - '0');
    if (value < lowest) value = lowest - 1;  // saturate, keep reading digits
  }
  if (negative) return value < lowest ? INT32_MIN : int32_t(value);
  return -value > INT32_MAX ? INT32_MAX : int32_t(-value);
}

// strtof also reads hexadecimal forms ("0x10" is 16). A number that starts
// with a digit or a point is therefore cut to its longest decimal prefix
// (digits, a point, digits, an exponent) before strtof sees it, so that
// "0x10" reads as 0. Other text, such as the infinity and not-a-number
// words, goes to strtof unchanged.
float readReal(const char* text) {
  const auto digitAt = [](const char* p) {
    return std::isdigit(static_cast<unsigned char>(*p)) != 0;
  };
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!digitAt(p) && *p != '.') return std::strtof(text, nullptr);
  while (digitAt(p)) ++p;
  if (*p == '.') ++p;
  while (digitAt(p)) ++p;
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (digitAt(exponent)) {
      p = exponent;
      while (digitAt(p)) ++p;
    }
  }
  return std::strtof(std::string(text, p).c_str(), nullptr);
}
