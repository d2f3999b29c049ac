// What the two text readers share: lines of limited length, tokens, and
// sector numbers checked against the size of the universe.
#ifndef ZARNOOK_IO_TEXTINPUT_H
#define ZARNOOK_IO_TEXTINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/Fault.h"
#include "base/Numbers.h"

// The longest line a text source may hold; a longer one is a read failure.
constexpr size_t kMaxLineLength = 254;

// Reads a text stream line by line; lines longer than kMaxLineLength are
// refused. A last line without a newline is still a line.
class LineReader {
 public:
  enum Result { kLine, kEnd, kFailed };

  explicit LineReader(std::FILE* in) : in_(in) {}

  // Reads the next line: kLine, kEnd when no character is left, kFailed on
  // a read error or an overlong line.
  Result next();

  std::string_view line() const { return std::string_view(buffer_, length_); }
  // The last line read ended at the end of the file without a newline.
  bool unterminated() const { return unterminated_; }
  // One-based number of the last line read; it does not wrap.
  unsigned long number() const { return number_; }

 private:
  std::FILE* in_;
  // Aligned, so that finding a tab in a short line takes one vector load.
  alignas(32) char buffer_[kMaxLineLength];
  size_t length_ = 0;
  bool unterminated_ = false;
  unsigned long number_ = 0;
};

// Splits `line` into the runs of characters for which isSeparator is false.
template <typename Separator>
void splitTokens(std::string_view line, Separator isSeparator,
                 std::vector<std::string_view>& tokens) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
}

// What is wrong with a sector number `n`, read from `number`, that names no
// sector of a universe of `total` sectors: 0 is not a valid integer,
// showing `number`; any other (beyond the universe, or below 0 or above
// 65535 as written, which is never truncated to 16 bits) is beyond the
// universe, showing `token`.
Fault rejectSector(int32_t n, std::string_view number, std::string_view token,
                   unsigned long line, uint16_t total);

// Reads a whole number as a sector number into `sector`, 0 when the text is
// no number. A number below 0 or above 65535 is beyond the universe of
// `total` sectors: false, with `fault` saying so.
inline bool readSectorNumber(std::string_view text, unsigned long line,
                             uint16_t total, uint16_t& sector, Fault& fault) {
  const int32_t n = readNumber(text);
  if (uint32_t(n) > UINT16_MAX) {
    fault = rejectSector(n, text, text, line, total);
    return false;
  }
  sector = uint16_t(n);
  return true;
}

// Reads a sector number that must name one of the `total` sectors of the
// universe; `number` is the text read and `token` the text as written (a
// plot step's parentheses). Returns 0 for any other, with `fault` saying
// why as rejectSector does.
inline uint16_t checkedSector(std::string_view number, std::string_view token,
                              unsigned long line, uint16_t total,
                              Fault& fault) {
  const int32_t n = readNumber(number);
  // One test for 1 to total: 0 and negative numbers wrap to the top.
  if (uint32_t(n) - 1u >= total) {
    fault = rejectSector(n, number, token, line, total);
    return 0;
  }
  return uint16_t(n);
}
inline uint16_t checkedSector(std::string_view token, unsigned long line,
                              uint16_t total, Fault& fault) {
  return checkedSector(token, token, line, total, fault);
}

// Moves to `offset` from the start of the stream. A stream that cannot seek
// (a pipe) is read from where it stands, which for a freshly opened stream
// is the right place.
void rewindTo(std::FILE* in, long offset);

#endif
