// Numbers as the program reads and writes them: whole numbers and reals in
// the command line and the text files, right-aligned decimal fields in the
// console and the report, and the wrapping power the search counts its
// neighbour splits with.
#ifndef ZARNOOK_BASE_NUMBERS_H
#define ZARNOOK_BASE_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// base multiplied by itself until `exponent` factors are used (an exponent
// of 0 counts as 1), wrapping at 32 bits.
uint32_t ipow(uint32_t base, uint32_t exponent);

// Reads a whole number: leading white space and a sign are allowed, reading
// stops at the first character that is not a digit, text without digits
// gives 0, and a value beyond the signed 32-bit range is clamped to it.
// Callers truncate the result to the width of their field.
int32_t readNumber(std::string_view text);

// Reads a decimal real as the nearest 32-bit float (exponents, infinity and
// not-a-number are understood); reading stops where the decimal form ends,
// so a hexadecimal form reads as its decimal prefix ("0x10" gives 0), and
// text that is not a number gives 0.
float readReal(const char* text);

// Writes the decimal digits of `value` right-aligned with blanks in `width`
// columns (more when it has more digits) so that they end just before
// `end`, and returns where they begin. The space before `end` must hold 20
// characters or `width`, whichever is more.
// Two digits at a time: the report writes hundreds of thousands of numbers.
inline char* formatNumber(char* end, unsigned long value, size_t width) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  char* start = end;
  while (value > UINT32_MAX) {
    const char* pair = kPairs + 2 * (value % 100);
    *--start = pair[1];
    *--start = pair[0];
    value /= 100;
  }
  // Dividing 32 bits is cheaper, and the report's numbers are all small:
  // 1.7% fewer instructions for workload 6, whose report is 74 MB.
  uint32_t rest = uint32_t(value);
  while (rest >= 100) {
    const char* pair = kPairs + 2 * (rest % 100);
    *--start = pair[1];
    *--start = pair[0];
    rest /= 100;
  }
  value = rest;
  if (value >= 10) {
    *--start = kPairs[2 * value + 1];
    *--start = kPairs[2 * value];
  } else {
    *--start = char('0' + value);
  }
  while (size_t(end - start) < width) *--start = ' ';
  return start;
}

#endif
