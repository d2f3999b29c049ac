// Reading a bubble report back: the blocks that zarnook writes, one per
// bubble, turned into records that say which sectors a bubble holds and how
// they are linked.
//
// A block is a headline naming the member count and the entrances, the list
// of members (back doors in parentheses), one detail line per sector of the
// bubble with its one-way warps in ("<  n>") and all its warps out, each
// marked: "(  n)" one-way, "{  n}" to an entrance, "[  n]" to an unexplored
// sector, plain otherwise; then a rule of dashes.
#ifndef ZARNOOK_TOOLS_REPORT_BUBBLEREPORT_H
#define ZARNOOK_TOOLS_REPORT_BUBBLEREPORT_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace report {

using Sector = uint16_t;

// How the report marks a warp out of a sector.
enum class WarpMark { Plain, OneWay, Entrance, Unexplored };

struct OutWarp {
  Sector target;
  WarpMark mark;
};

// One detail line: a sector, the sources of its one-way warps in, and its
// warps out in the report's order.
struct SectorLine {
  Sector sector;
  std::vector<Sector> oneWayIn;
  std::vector<OutWarp> out;
};

struct Bubble {
  int ordinal = 0;       // 1 for the report's first block
  int headlineLine = 0;  // line number of the headline in the report
  unsigned memberCount = 0;
  bool bogus = false;
  std::vector<Sector> entrances;  // the primary entrance first
  std::vector<Sector> members;    // as listed: the entrances left out
  std::vector<Sector> backDoors;  // members listed in parentheses
  std::vector<SectorLine> lines;  // the primary entrance's line first

  Sector primaryEntrance() const { return entrances.front(); }
  // The headline without its final point, e.g. "7-sector bubble with
  // entrance at 48" or "5-sector bubble with 2 entrances at 10, 15".
  std::string title() const;
};

// A set of sector numbers with constant-time insertion and lookup, taking
// a bit per sector up to the largest inserted (at most 8 KB): for telling
// which sectors belong to a bubble without searching its lists.
class SectorSet {
 public:
  // True when `s` was not yet in the set.
  bool insert(Sector s) {
    const size_t word = s / 64;
    if (word >= bits_.size()) bits_.resize(word + 1);
    const uint64_t bit = uint64_t(1) << (s % 64);
    if ((bits_[word] & bit) != 0) return false;
    bits_[word] |= bit;
    return true;
  }
  bool contains(Sector s) const {
    const size_t word = s / 64;
    return word < bits_.size() && (bits_[word] >> (s % 64) & 1) != 0;
  }
  void erase(Sector s) {
    const size_t word = s / 64;
    if (word < bits_.size()) bits_[word] &= ~(uint64_t(1) << (s % 64));
  }

 private:
  std::vector<uint64_t> bits_;
};

struct ReportError {
  int line = 0;  // one-based line of the report where reading stopped
  std::string message;
};

// Reads a report one block at a time, so that a reader need hold no more
// than one bubble; its time is about that of reading the bytes.
class ReportReader {
 public:
  explicit ReportReader(std::istream& in);
  ~ReportReader();
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  // Reads the next block into `bubble` and returns true; returns false at
  // the end of the report and at the first malformed or inconsistent line,
  // which failed() then tells.
  bool next(Bubble& bubble);
  bool failed() const { return failed_; }
  const ReportError& error() const { return error_; }

 private:
  class Parser;
  std::unique_ptr<Parser> parser_;
  bool failed_ = false;
  ReportError error_;
};

// The report file `name`, "-" for standard input, read one block at a time
// as ReportReader does, with messages for the user: "cannot open NAME:
// reason", "cannot read NAME: reason" or "NAME:LINE: what is wrong",
// standard input being "(standard input)".
class ReportFile {
 public:
  // False, with message(), when the file cannot be opened.
  bool open(const std::string& name);
  // The next bubble; false at the end, and on failure with message() set.
  bool next(Bubble& bubble);
  // Empty unless open() or next() failed.
  const std::string& message() const { return message_; }
  // The name as messages show it.
  const std::string& shownName() const { return shown_; }

 private:
  std::ifstream file_;
  std::istream* in_ = nullptr;
  std::unique_ptr<ReportReader> reader_;
  bool fromStdin_ = false;
  std::string shown_;
  std::string message_;
};

// Reads every block of `in`. On success fills `bubbles` (an empty report
// gives none) and returns true; on the first malformed or inconsistent line
// returns false and says where and why in `error`.
bool readReport(std::istream& in, std::vector<Bubble>& bubbles,
                ReportError& error);

// Reads the report file `name`, "-" for standard input, as readReport
// does. On failure returns false with a message for the user in `message`:
// "cannot open NAME: reason", "cannot read NAME: reason" or
// "NAME:LINE: what is wrong", standard input being "(standard input)".
bool readReportFile(const std::string& name, std::vector<Bubble>& bubbles,
                    std::string& message);

}  // namespace report

#endif
