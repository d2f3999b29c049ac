#include "QVSector.h"

#include <cstring>
#include <string>
#include <string_view>

#include "AbEnds.h"
#include "Globals.h"
#include "QVBubble.h"
#include "QVRemaps.h"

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

// ---------------------------------------------------------------------------
// Bubble search

namespace {

// What the growth reads of each sector, copied into one compact table so
// that a sector's warps and flags share a cache line: the growth jumps
// between unrelated sectors all the time.
class SearchMap {
 public:
  struct Node {
    uint16_t out[QVSector::kMaxOutWarps];
    uint8_t outCount;
    uint8_t oneWayMask;    // bit k set: out[k] has no return warp
    bool unchartedMember;  // ends a growth when processed as a member
    bool unchartedTarget;  // ends a growth when a member warps to it
  };

  explicit SearchMap(const QVSectorArray& map)
      : nodes_(size_t(map.count()) + 1), inStart_(size_t(map.count()) + 2) {
    for (uint32_t s = 1; s <= map.count(); ++s) {
      const QVSector& sector = map.sector(uint16_t(s));
      Node& node = nodes_[s];
      node.outCount = uint8_t(sector.outCount());
      node.oneWayMask = 0;
      for (int k = 0; k < sector.outCount(); ++k) {
        node.out[k] = sector.outWarp(k).sector;
        if (sector.outWarp(k).oneWay) node.oneWayMask |= uint8_t(1u << k);
      }
      // With /a every unexplored sector is uncharted; otherwise a member
      // is uncharted when nothing at all is known of it, and a warp target
      // when it leads nowhere.
      const bool dark = !sector.explored;
      const bool deadEnd = sector.outCount() == 0;
      node.unchartedMember = Globals::avoidUnexplored ? dark : dark && deadEnd;
      node.unchartedTarget = Globals::avoidUnexplored ? dark : deadEnd;
      inStart_[s + 1] = inStart_[s] + uint32_t(sector.inCount());
    }
    inSources_.resize(inStart_.back());
    for (uint32_t s = 1; s <= map.count(); ++s) {
      const QVSector& sector = map.sector(uint16_t(s));
      for (size_t k = 0; k < sector.inCount(); ++k)
        inSources_[inStart_[s] + k] = sector.inWarp(k).sector;
    }
  }

  const Node& node(uint16_t s) const { return nodes_[s]; }
  uint32_t inCount(uint16_t s) const { return inStart_[s + 1] - inStart_[s]; }
  const uint16_t* inSources(uint16_t s) const {
    return inSources_.data() + inStart_[s];
  }

 private:
  std::vector<Node> nodes_;
  std::vector<uint32_t> inStart_;
  std::vector<uint16_t> inSources_;
};

// Tries every sector as the primary entrance of a bubble. For each entrance
// it chooses which out-warp neighbours lie inside (subset mode: every split
// leaving at least one neighbour on each side; tunnel mode: one neighbour
// inside, the rest outside) and grows the bubble breadth-first from the
// inside ones, across two-way warps out and across every warp in. A growth
// that reaches an outside neighbour, an uncharted sector or the size limit
// fails; one that closes on itself is a bubble.
//
// Each sector carries a stamp naming the last attempt that drew it in or
// blocked it, so that no test scans a list and no attempt clears anything.
class BubbleSearch {
 public:
  BubbleSearch(const QVSectorArray& map, QVBubbleSet& prospects)
      : map_(map), prospects_(prospects), stamp_(size_t(map.count()) + 1, 0) {}

  void run() {
    const uint16_t total = Globals::totalSectors;
    for (uint32_t e = 1; e <= total; ++e) {
      if (e % 50 == 0 && spaceBarPressed()) return;
      if (e % 10 == 0 || e == total) showProgress(e);
      if (!prospectEntrance(uint16_t(e))) return;
    }
  }

 private:
  // Reads the keys waiting on the keyboard; true when one was a space.
  static bool spaceBarPressed() { return ::spaceBarPressed(); }

  // False when the prospect set is full and the search must end.
  bool prospectEntrance(uint16_t e) {
    const int n = map_.node(e).outCount;
    if (Globals::tunnelEntrance) {
      const uint32_t everyNeighbour = (1u << n) - 1;
      for (int inside = 0; inside < n; ++inside)
        if (!tryAttempt(e, everyNeighbour & ~(1u << inside))) return false;
      return true;
    }
    if (n < 2) return true;
    const uint32_t subsetCount = ipow(2, uint32_t(n));
    for (uint32_t mask = 1; mask <= subsetCount - 2; ++mask)
      if (!tryAttempt(e, mask)) return false;
    return true;
  }

  // Seeds a bubble at entrance e with the neighbours whose bit is clear in
  // `blockedMask` inside and the others outside, then grows it. A seed that
  // alone exceeds the size limit cannot become a bubble and is skipped.
  bool tryAttempt(uint16_t e, uint32_t blockedMask) {
    attempt_ += 2;
    const SearchMap::Node& entrance = map_.node(e);
    bubble_.reseed(e);
    stamp_[e] = attempt_;
    uint32_t inside = 0;
    for (int k = 0; k < entrance.outCount; ++k)
      if (!(blockedMask >> k & 1u)) ++inside;
    if (1 + inside > Globals::bubbleCapacity()) return true;
    for (int k = 0; k < entrance.outCount; ++k) {
      const uint16_t t = entrance.out[k];
      if (!(blockedMask >> k & 1u))
        addMember(t);
      else if (!isMember(t))
        stamp_[t] = attempt_ + 1;
    }
    return traverseBubble();
  }

  void addMember(uint16_t s) {
    if (!bubble_.addSector(s)) OutOfMemory();
    stamp_[s] = attempt_;
  }
  bool isMember(uint16_t s) const { return stamp_[s] == attempt_; }
  bool isBlocked(uint16_t s) const { return stamp_[s] == attempt_ + 1; }

  // Grows the seeded bubble one member at a time, in the order members were
  // drawn in. False only when the prospect set is full.
  bool traverseBubble() {
    bool valid = true;
    for (uint32_t cursor = 1; cursor < bubble_.sectorCount(); ++cursor) {
      const uint16_t current = bubble_.sectors()[cursor];
      if (map_.node(current).unchartedMember || !addWarps(current)) {
        valid = false;
        break;
      }
      if (Globals::maxEntrances > 1 && !considerCandidate(cursor))
        return reportFullSet();
    }
    if (!valid || bubble_.sectorCount() <= Globals::minSectors) return true;
    if (Globals::bogusBubbles && !bubble_.isBogus()) return true;
    if (!prospects_.add(QVBubble(bubble_))) return reportFullSet();
    return true;
  }

  // Draws the neighbours of member `cur` into the bubble. False when the
  // bubble cannot be valid: it would grow past the size limit, reach an
  // uncharted sector, or reach an outside neighbour of the entrance.
  bool addWarps(uint16_t cur) {
    const SearchMap::Node& node = map_.node(cur);
    const uint32_t limit = Globals::bubbleCapacity();
    if (bubble_.sectorCount() + node.outCount > limit) return false;
    for (int k = 0; k < node.outCount; ++k) {
      const uint16_t t = node.out[k];
      if (map_.node(t).unchartedTarget) return false;
      if (node.oneWayMask >> k & 1u) {
        bubble_.addBackDoor(cur);
      } else if (!isMember(t)) {
        if (isBlocked(t)) return false;
        addMember(t);
      }
    }
    const uint32_t inCount = map_.inCount(cur);
    if (bubble_.sectorCount() + inCount > limit) return false;
    const uint16_t* sources = map_.inSources(cur);
    for (uint32_t k = 0; k < inCount; ++k) {
      const uint16_t source = sources[k];
      if (isMember(source)) continue;
      if (isBlocked(source)) return false;
      if (Globals::bogusBubbles)
        bubble_.outsideInWarp = true;
      else
        addMember(source);
    }
    return true;
  }

  // With several entrances allowed, the members processed so far (entries
  // 0 to `cursor`) can form a bubble whose entrances are the primary one and
  // the unprocessed frontier, when it is large enough for its entrance
  // count. False only when the prospect set is full.
  bool considerCandidate(uint32_t cursor) {
    const uint32_t total = bubble_.sectorCount();
    const uint32_t entrances = total - cursor;
    const double needed = double(Globals::entMultiplier) * double(entrances);
    if (!(needed < double(cursor + 1))) return true;
    if (cursor + 1 <= Globals::minSectors) return true;
    if (total - 1 - cursor >= Globals::maxEntrances) return true;
    QVBubble candidate(bubble_);
    for (uint32_t k = cursor + 1; k < total; ++k)
      if (!candidate.addEntrance(bubble_.sectors()[k])) OutOfMemory();
    if (Globals::bogusBubbles && !candidate.isBogus()) return true;
    return prospects_.add(std::move(candidate));
  }

  bool reportFullSet() const {
    std::printf(
        "\n\nMaximum bubbles (%lu) exceeded, terminating search.\n\n"
        "Either adjust parameters to find less bubbles, or use the\n"
        "/R switch to reserve more storage.\n",
        static_cast<unsigned long>(Globals::maxBubbles));
    std::fflush(stdout);
    return false;
  }

  const SearchMap map_;
  QVBubbleSet& prospects_;
  QVBubble bubble_;
  // attempt_ for a member of the current attempt, attempt_ + 1 for an
  // outside neighbour of its entrance.
  std::vector<uint32_t> stamp_;
  uint32_t attempt_ = 0;
};

}  // namespace

void QVSectorArray::findBubbles(QVBubbleSet& prospects) {
  BubbleSearch(*this, prospects).run();
}
