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

void rejectSector(int32_t n, std::string_view number, std::string_view token,
                  unsigned long line) {
  if (n == 0) badData(number, line, kNotAnInteger);
  badData(token, line, kBeyondUniverse);
}

void badData(std::string_view data, unsigned long line, unsigned long code) {
  BadSector(std::string(data).c_str(), line, code);
}

void rewindTo(std::FILE* in, long offset) { std::fseek(in, offset, SEEK_SET); }
