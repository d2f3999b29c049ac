// What the two text readers share: lines of limited length, tokens, and
// sector numbers checked against the size of the universe.
#ifndef ZARNOOK_IO_TEXTINPUT_H
#define ZARNOOK_IO_TEXTINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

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
  char buffer_[kMaxLineLength];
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

// Reads a whole number as a sector number. A number below 0 or above 65535
// as written names no sector of any universe: rather than being truncated
// to 16 bits, it ends the run as beyond the universe, showing `shown`.
// Text that is no number gives 0.
uint16_t readSectorNumber(std::string_view text, std::string_view shown,
                          unsigned long line);

// Ends the run with BadSector, showing `data`.
[[noreturn]] void badData(std::string_view data, unsigned long line,
                          unsigned long code);

// Reads a sector number that must name one of the `total` sectors of the
// universe: a number beyond it (or beyond 16 bits) ends the run as too
// large, showing `token`; 0 ends it as not a valid integer, showing
// `number`, the text read (a plot step's token without its parentheses).
uint16_t checkedSector(std::string_view number, std::string_view token,
                       unsigned long line, uint16_t total);
inline uint16_t checkedSector(std::string_view token, unsigned long line,
                              uint16_t total) {
  return checkedSector(token, token, line, total);
}

// Moves to `offset` from the start of the stream. A stream that cannot seek
// (a pipe) is read from where it stands, which for a freshly opened stream
// is the right place.
void rewindTo(std::FILE* in, long offset);

#endif
