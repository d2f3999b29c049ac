// The run settings, read by every part of the program.
//
// Settings are given their defaults before main runs and are changed only
// while the command line is read (and totalSectors when a database header is
// accepted). Also here: the number-reading rules shared by the command line
// and the text readers, and ipow.
#ifndef ZARNOOK_GLOBALS_H
#define ZARNOOK_GLOBALS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QVSector.h"

class Globals {
 public:
  static uint16_t minSectors;
  static uint16_t maxSectors;
  static uint16_t totalSectors;
  static uint8_t maxEntrances;
  static float entMultiplier;
  static bool tunnelEntrance;
  static bool avoidUnexplored;
  static bool bogusBubbles;
  static bool gobbleMemory;
  static const uint8_t minorVersion;
  static const uint8_t majorVersion;
  static uint32_t maxBubbles;
  // The one sector table of the run.
  static QVSectorArray sectors;

  // The most sectors a bubble may hold: maxSectors + maxEntrances.
  static uint32_t bubbleCapacity() {
    return uint32_t(maxSectors) + maxEntrances;
  }
};

// base multiplied by itself until `exponent` factors are used (an exponent
// of 0 counts as 1), wrapping at 32 bits.
uint32_t ipow(uint32_t base, uint32_t exponent);

// Reads a whole number: leading white space and a sign are allowed, reading
// stops at the first character that is not a digit, text without digits
// gives 0, and a value beyond the signed 32-bit range is clamped to it.
// Callers truncate the result to the width of their field.
int32_t readNumber(std::string_view text);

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
  while (value >= 100) {
    const char* pair = kPairs + 2 * (value % 100);
    *--start = pair[1];
    *--start = pair[0];
    value /= 100;
  }
  if (value >= 10) {
    *--start = kPairs[2 * value + 1];
    *--start = kPairs[2 * value];
  } else {
    *--start = char('0' + value);
  }
  while (size_t(end - start) < width) *--start = ' ';
  return start;
}

// Reads a decimal real as the nearest 32-bit float (exponents, infinity and
// not-a-number are understood); reading stops where the decimal form ends,
// so a hexadecimal form reads as its decimal prefix ("0x10" gives 0), and
// text that is not a number gives 0.
float readReal(const char* text);

#endif
