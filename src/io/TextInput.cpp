#include "io/TextInput.h"

#include <string>

#include "base/AbEnds.h"
#include "base/Numbers.h"

LineReader::Result LineReader::next() {
  length_ = 0;
  unterminated_ = false;
  for (;;) {
    const int c = getc_unlocked(in_);
    if (c == EOF) {
      if (std::ferror(in_)) return kFailed;
      if (length_ == 0) return kEnd;
      unterminated_ = true;
      break;
    }
    if (c == '\n') break;
    if (length_ == kMaxLineLength) return kFailed;
    buffer_[length_++] = char(c);
  }
  ++number_;
  return kLine;
}

uint16_t readSectorNumber(std::string_view text, std::string_view shown,
                          unsigned long line) {
  const int32_t n = readNumber(text);
  if (n < 0 || n > UINT16_MAX) badData(shown, line, kBeyondUniverse);
  return uint16_t(n);
}

void badData(std::string_view data, unsigned long line, unsigned long code) {
  BadSector(std::string(data).c_str(), line, code);
}

uint16_t checkedSector(std::string_view number, std::string_view token,
                       unsigned long line, uint16_t total) {
  const uint16_t n = readSectorNumber(number, token, line);
  if (n == 0) badData(number, line, kNotAnInteger);
  if (n > total) badData(token, line, kBeyondUniverse);
  return n;
}

void rewindTo(std::FILE* in, long offset) { std::fseek(in, offset, SEEK_SET); }
