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
#include <istream>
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

struct ReportError {
  int line = 0;  // one-based line of the report where reading stopped
  std::string message;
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
