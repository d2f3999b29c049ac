#include "QVSector.h"

#include <cstring>
#include <string>
#include <string_view>

#include "AbEnds.h"
#include "BubbleSearch.h"
#include "Globals.h"

// ---------------------------------------------------------------------------
// Sectors and the sector table

void QVSector::addInWarp(const QVWarp& w) {
  if (!hasInWarp(w.sector)) inWarps_.push_back(w);
}

void QVSector::addOutWarp(const QVWarp& w) {
  if (hasOutWarp(w.sector)) return;
  if (outCount_ == kMaxOutWarps) FileError(205);
  outWarps_[outCount_++] = w;
}

bool QVSector::hasInWarp(uint16_t s) const {
  for (const QVWarp& w : inWarps_)
    if (w.sector == s) return true;
  return false;
}

bool QVSector::hasOutWarp(uint16_t s) const {
  for (int i = 0; i < outCount_; ++i)
    if (outWarps_[i].sector == s) return true;
  return false;
}

QVSectorArray::QVSectorArray() : items_(1) {}

void QVSectorArray::rebuild(uint16_t n) {
  std::vector<QVSector> fresh(n);
  items_.swap(fresh);
}

// Out-warps and in-warps are always added in pairs, so an in-warp from
// `from` exists at `to` exactly when `from` already has the out-warp. Testing
// the short out-warp list spares a search of a long in-warp list.
void QVSectorArray::addWarp(uint16_t from, uint16_t to) {
  QVSector& source = sector(from);
  if (source.hasOutWarp(to)) return;
  source.addOutWarp(QVWarp{to, false});
  sector(to).inWarps_.push_back(QVWarp{from, false});
}

void showProgress(unsigned long value) {
  std::printf("\b\b\b\b\b%5lu", value);
  std::fflush(stdout);
}

void QVSectorArray::setOneWayStatus() {
  const uint16_t total = Globals::totalSectors;
  for (uint32_t i = 1; i <= total; ++i) {
    if (i % 50 == 0 || i == total) showProgress(i);
    QVSector& s = sector(uint16_t(i));
    // A warp has a return warp when the other sector's out-warps lead back
    // here; the paired lists make that the same as this sector's own test.
    for (size_t k = 0; k < s.inCount(); ++k) {
      QVWarp& in = s.inWarp(k);
      if (s.hasOutWarp(in.sector))
        in.oneWay = false;
      else if (s.outCount() > 0)
        in.oneWay = true;
    }
    for (int k = 0; k < s.outCount(); ++k) {
      QVWarp& out = s.outWarp(k);
      out.oneWay = !sector(out.sector).hasOutWarp(uint16_t(i));
    }
  }
}

// ---------------------------------------------------------------------------
// Text input

namespace {

constexpr size_t kMaxLineLength = 254;

// Reads a text stream line by line; lines longer than kMaxLineLength are
// refused. A last line without a newline is still a line.
class LineReader {
 public:
  enum Result { kLine, kEnd, kFailed };

  explicit LineReader(std::FILE* in) : in_(in) {}

  Result next() {
    length_ = 0;
    unterminated_ = false;
    for (;;) {
      int c = getc_unlocked(in_);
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

  std::string_view line() const { return std::string_view(buffer_, length_); }
  // The last line read ended at the end of the file without a newline.
  bool unterminated() const { return unterminated_; }
  // One-based number of the last line read.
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
    size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
}

uint16_t readSectorNumber(std::string_view text) {
  return uint16_t(readNumber(text));
}

[[noreturn]] void badData(std::string_view data, unsigned long line,
                          unsigned long code) {
  BadSector(std::string(data).c_str(), line, code);
}

// Reads a sector number that must name a sector of the universe.
uint16_t checkedSector(std::string_view token, unsigned long line) {
  uint16_t n = readSectorNumber(token);
  if (n == 0) badData(token, line, 102);
  if (n > Globals::totalSectors) badData(token, line, 101);
  return n;
}

// Streams that cannot seek (a pipe) are read from where they stand, which
// for a freshly opened stream is the right place.
void rewindTo(std::FILE* in, long offset) { std::fseek(in, offset, SEEK_SET); }

}  // namespace

void QVSectorArray::readWarpData(std::FILE* in) {
  rewindTo(in, 0);
  LineReader reader(in);
  std::vector<std::string_view> tokens;
  unsigned long sectorLines = 0;
  uint16_t lastShown = 0;
  auto isSpace = [](char c) { return c == ' '; };
  for (;;) {
    LineReader::Result result = reader.next();
    if (result == LineReader::kEnd) break;
    if (result == LineReader::kFailed) FileError(201);
    splitTokens(reader.line(), isSpace, tokens);
    if (tokens.empty()) continue;
    const uint16_t s = readSectorNumber(tokens[0]);
    lastShown = s;
    if (s == 0) continue;
    if (s > Globals::totalSectors) badData(tokens[0], reader.number(), 101);
    if (++sectorLines % 50 == 0) showProgress(s);
    sector(s).explored = 1;
    for (size_t k = 1; k < tokens.size(); ++k)
      addWarp(s, checkedSector(tokens[k], reader.number()));
  }
  showProgress(lastShown);
}

namespace {

// Reads the lines of a plot capture, with a final carriage return removed
// and the line split at runs of spaces and '>'.
class PlotLines {
 public:
  explicit PlotLines(std::FILE* in) : reader_(in) {}

  LineReader::Result next() {
    LineReader::Result result = reader_.next();
    if (result != LineReader::kLine) return result;
    std::string_view line = reader_.line();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    splitTokens(
        line, [](char c) { return c == ' ' || c == '>'; }, tokens_);
    return result;
  }

  // Reads a line outside a route: false at the end of the file, where a
  // line without a newline does not count.
  bool nextOutsideRoute() {
    LineReader::Result result = next();
    if (result == LineReader::kFailed) FileError(201);
    return result == LineReader::kLine && !reader_.unterminated();
  }

  bool startsWith(const char* word) const {
    return !tokens_.empty() && tokens_[0] == word;
  }
  const std::vector<std::string_view>& tokens() const { return tokens_; }
  unsigned long number() const { return reader_.number(); }

  // The sector named by the second token of a start or "TO" line.
  uint16_t secondSector() const {
    if (tokens_.size() < 2) BadSector("N/A", number(), 104);
    return checkedSector(tokens_[1], number());
  }

 private:
  LineReader reader_;
  std::vector<std::string_view> tokens_;
};

// Reads the route of one block, adding a warp for every step. The first
// token must be the start sector; a step in parentheses is a sector the
// player has not explored.
void readRoute(QVSectorArray& map, PlotLines& lines, uint16_t start,
               uint16_t destination) {
  bool started = false;
  bool reached = false;
  uint16_t prev = 0;
  while (!reached) {
    if (lines.next() != LineReader::kLine) FileError(201);
    const std::vector<std::string_view>& tokens = lines.tokens();
    if (tokens.empty()) continue;
    if (lines.startsWith("***")) return;
    const unsigned long line = lines.number();
    size_t first = 0;
    if (!started) {
      prev = checkedSector(tokens[0], line);
      if (prev != start) BadSector("N/A", line, 104);
      started = true;
      first = 1;
    }
    for (size_t k = first; k < tokens.size(); ++k) {
      const std::string_view token = tokens[k];
      std::string_view number = token;
      unsigned char explored = 1;
      if (token.front() == '(') {
        if (token.back() != ')') badData(token, line, 104);
        number = token.substr(1, token.size() - 2);
        explored = 0;
      }
      const uint16_t n = readSectorNumber(number);
      if (n == 0) badData(number, line, 102);
      if (n > Globals::totalSectors) badData(token, line, 101);
      map.sector(n).explored = explored;
      map.addWarp(prev, n);
      prev = n;
      if (n == destination) reached = true;
    }
  }
}

}  // namespace

// Each block is a start line "FM s", a line "TO d" and the route from s to d
// over any number of lines, ended early by a line "***". A block whose
// second line is not "TO" is skipped, and that line is looked at again as a
// possible start line.
void QVSectorArray::readPlotData(std::FILE* in) {
  rewindTo(in, 0);
  PlotLines lines(in);
  bool haveLine = false;
  for (;;) {
    if (!haveLine && !lines.nextOutsideRoute()) return;
    haveLine = false;
    if (!lines.startsWith("FM")) continue;
    const uint16_t start = lines.secondSector();
    if (!lines.nextOutsideRoute()) return;
    if (!lines.startsWith("TO")) {
      haveLine = true;
      continue;
    }
    const uint16_t destination = lines.secondSector();
    std::printf("\b\b\b\b\b\b\b\b\b\b\b\b\b\b%5u -> %5u", unsigned(start),
                unsigned(destination));
    std::fflush(stdout);
    readRoute(*this, lines, start, destination);
  }
}

// ---------------------------------------------------------------------------
// Binary database: a 16-byte header, then one 16-byte record per sector
// (explored byte, three unused bytes, six little-endian out-warp slots).

namespace {

constexpr size_t kRecordSize = 16;
constexpr size_t kFirstSlot = 4;  // offset of the first out-warp slot
constexpr uint8_t kMagic[8] = {0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE, 0x43, 0x21};

uint16_t readLittle16(const unsigned char* bytes) {
  return uint16_t(bytes[0] | (bytes[1] << 8));
}

void writeLittle16(unsigned char* bytes, uint16_t value) {
  bytes[0] = uint8_t(value & 0xFF);
  bytes[1] = uint8_t(value >> 8);
}

}  // namespace

uint16_t QVSectorArray::readDatabaseHeader(std::FILE* in) {
  unsigned char header[kRecordSize];
  if (std::fread(header, 1, kRecordSize, in) != kRecordSize) FileError(204);
  const bool magicMatches = std::memcmp(header, kMagic, sizeof kMagic) == 0;
  const uint8_t major = header[12];
  const uint8_t minor = header[13];
  const bool versionLater = major != 0 || minor >= 14;
  const uint16_t total = readLittle16(header + 14);
  if (!magicMatches || !versionLater || total < 100) FileError(204);
  return total;
}

void QVSectorArray::readBinaryData(std::FILE* in) {
  const uint16_t total = Globals::totalSectors;
  unsigned char record[kRecordSize];
  rewindTo(in, kRecordSize);
  for (uint32_t i = 1; i <= total; ++i) {
    if (std::fread(record, 1, kRecordSize, in) != kRecordSize) FileError(201);
    if (i % 50 == 0) showProgress(i);
    sector(uint16_t(i)).explored = record[0];
    for (int slot = 0; slot < QVSector::kMaxOutWarps; ++slot) {
      const uint16_t t = readLittle16(record + kFirstSlot + 2 * size_t(slot));
      if (t > total) BadSector(std::to_string(t).c_str(), i, 101);
      if (t != 0) addWarp(uint16_t(i), t);
    }
  }
}

void QVSectorArray::writeBinaryData(std::FILE* out) const {
  const uint16_t total = Globals::totalSectors;
  unsigned char record[kRecordSize] = {};
  std::memcpy(record, kMagic, sizeof kMagic);
  record[12] = Globals::majorVersion;
  record[13] = Globals::minorVersion;
  writeLittle16(record + 14, total);
  std::fwrite(record, 1, kRecordSize, out);
  if (std::ferror(out)) FileError(203);
  for (uint32_t i = 1; i <= total; ++i) {
    const QVSector& s = sector(uint16_t(i));
    std::memset(record, 0, kRecordSize);
    record[0] = s.explored;
    for (int slot = 0; slot < s.outCount(); ++slot)
      writeLittle16(record + kFirstSlot + 2 * size_t(slot),
                    s.outWarp(slot).sector);
    if (i % 50 == 0) showProgress(i);
    std::fwrite(record, 1, kRecordSize, out);
    if (std::ferror(out)) FileError(203);
  }
}
void QVSectorArray::findBubbles(QVBubbleSet& prospects) {
  BubbleSearch(*this, prospects).run();
}
