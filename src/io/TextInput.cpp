/*
 * Reads text sources one bounded line at a time, and builds the faults that the sector checks in
 * TextInput.h report.
 */
#include "io/TextInput.h"

#include "base/Fault.h"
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
    // The length is tested only before storing another character, so a line of exactly
    // kMaxLineLength characters plus its newline is accepted.
    if (length_ == kMaxLineLength) return kFailed;
    buffer_[length_++] = char(c);
  }
  ++number_;
  return kLine;
}

Fault rejectSector(int32_t n, std::string_view number, std::string_view token,
                   unsigned long line, uint16_t total) {
  // Zero is what text that is no number reads as.
  if (n == 0) return Fault::badSector(number, line, kNotAnInteger, total);
  return Fault::badSector(token, line, kBeyondUniverse, total);
}

void rewindTo(std::FILE* in, long offset) { std::fseek(in, offset, SEEK_SET); }
