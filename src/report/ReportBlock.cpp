#include "report/ReportBlock.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "base/Numbers.h"
#include "base/Table.h"
#include "map/QVSector.h"
#include "search/QVBubble.h"

namespace {

// A block of report text, written through a plain cursor: callers make
// room for a line or a list first, then put its pieces without checks.
class TextBlock {
 public:
  // Makes room for at least `length` more characters.
  void reserve(size_t length) {
    if (used_ + length > text_.size())
      text_.resize(std::max(2 * text_.size(), used_ + length));
  }
  void put(char c) { text_[used_++] = c; }
  void put(const char* text, size_t length) {
    std::copy(text, text + length, &text_[used_]);
    used_ += length;
  }
  template <size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  // The decimal digits of `value`, right-aligned with blanks in `width`
  // columns (at most kNumberRoom).
  void number(unsigned value, size_t width = 0) {
    char digits[kNumberRoom];
    const char* start = formatNumber(digits + kNumberRoom, value, width);
    put(start, size_t(digits + kNumberRoom - start));
  }
  const char* data() const { return text_.data(); }
  size_t size() const { return used_; }
  // Empties the block, keeping its room.
  void clear() { used_ = 0; }

  static constexpr size_t kNumberRoom = 20;

 private:
  std::string text_;
  size_t used_ = 0;
};

// Starts fetching what the detail line of a sector reads besides its
// record: its in-warps and the records of its out-warp targets.
void fetchWarpsOf(const QVSectorArray& table, const QVSector& sector) {
  if (sector.inCount() != 0) __builtin_prefetch(&sector.inWarp(0));
  for (int w = 0; w < sector.outCount(); ++w)
    __builtin_prefetch(&table.sector(sector.outWarp(w).sector));
}

// Which sectors are entrances, and which back doors, of the bubble whose
// block is being written: a stamp per sector number, so that each test is
// one look-up however many entrances and back doors there are. The table
// is kept from block to block; each block takes fresh stamps.
class DoorStamps {
 public:
  void stamp(const QVBubble& bubble) {
    if (door_.empty()) {
      door_ = Table<uint32_t>(kSectorNumbers, TableStart::kZeroed);
      backDoor_ = Table<uint32_t>(kSectorNumbers, TableStart::kZeroed);
    }
    if (++stamp_ == 0) {
      door_.clear();
      backDoor_.clear();
      stamp_ = 1;
    }
    for (uint16_t s : bubble.entrances()) door_[s] = stamp_;
    for (uint16_t s : bubble.backDoors()) backDoor_[s] = stamp_;
  }
  bool isDoor(uint16_t s) const { return door_[s] == stamp_; }
  bool isBackDoor(uint16_t s) const { return backDoor_[s] == stamp_; }

 private:
  static constexpr size_t kSectorNumbers = size_t(UINT16_MAX) + 1;
  Table<uint32_t> door_;
  Table<uint32_t> backDoor_;
  uint32_t stamp_ = 0;
};

// How the report marks an out-warp's target.
struct WarpMarks {
  char open;
  const char* close;
  size_t closeLength;
};
constexpr WarpMarks kPlainWarp{' ', "  ", 2};
constexpr WarpMarks kOneWayWarp{'(', ") ", 2};
constexpr WarpMarks kEntranceWarp{'{', "}", 1};
constexpr WarpMarks kUnexploredWarp{'[', "]", 1};

// The report lists the entrances twelve to a line and the members ten to
// a line.
constexpr unsigned kEntrancesPerLine = 12;
constexpr unsigned kMembersPerLine = 10;

}  // namespace

// The block is put together in memory and written at once: formatting
// every number through the stream costs more than the rest of a run that
// reports many bubbles.
void writeReportBlock(const QVBubble& bubble, const QVSectorArray& table,
                      bool bogus, std::FILE* report) {
  const unsigned sectorTotal = bubble.sectorCount();
  const unsigned entranceTotal = bubble.entranceCount();
  // Room is made per list and per line: the numbers need at most
  // kNumberRoom characters each, and the fixed texts are shorter than that.
  constexpr size_t kRoom = TextBlock::kNumberRoom;
  // Kept from block to block, with their room: the report of a large
  // search has hundreds of thousands of blocks.
  static TextBlock block;
  static DoorStamps doors;
  block.clear();
  doors.stamp(bubble);
  const std::vector<uint16_t>& sectors = bubble.sectors();
  const std::vector<uint16_t>& entrances = bubble.entrances();

  // The members lie all over the sector table: their records are asked
  // for now, to arrive while the headline and the member list are written.
  for (unsigned k = 0; k < sectorTotal; ++k)
    __builtin_prefetch(&table.sector(sectors[k]));

  // Headline, with the entrance list twelve to a line when there are several.
  block.reserve(4 * kRoom + 8 * size_t(entranceTotal));
  block.number(sectorTotal - entranceTotal);
  if (bogus)
    block.put("-sector bogus bubble with ");
  else
    block.put("-sector bubble with ");
  if (entranceTotal == 1) {
    block.put("entrance at ");
    block.number(entrances[0]);
    block.put(".\n");
  } else {
    block.number(entranceTotal);
    block.put(" entrances at:\n");
    for (unsigned i = 0; i < entranceTotal; ++i) {
      block.number(entrances[i], 6);
      if ((i + 1) % kEntrancesPerLine == 0 || i + 1 == entranceTotal)
        block.put('\n');
    }
  }

  // Members other than entrances, ten to a line, back doors in parentheses.
  block.reserve(2 * kRoom + 10 * size_t(sectorTotal));
  block.put("\nSectors in bubble:\n");
  unsigned written = 0;
  for (unsigned k = 1; k < sectorTotal; ++k) {
    const uint16_t s = sectors[k];
    const bool last = k + 1 == sectorTotal;
    if (doors.isDoor(s)) {
      if (last && written % kMembersPerLine != 0) block.put('\n');
      continue;
    }
    const bool backDoor = doors.isBackDoor(s);
    block.put(backDoor ? '(' : ' ');
    block.number(s);
    if (backDoor)
      block.put(") ");
    else
      block.put("  ");
    ++written;
    if (written % kMembersPerLine == 0 || last) block.put('\n');
  }
  block.put('\n');

  // One detail line per member: one-way warps in, then every warp out.
  // Each line asks for what the line after next reads.
  constexpr unsigned kFetchAhead = 2;
  for (unsigned k = 0; k < sectorTotal; ++k) {
    if (k + kFetchAhead < sectorTotal)
      fetchWarpsOf(table, table.sector(sectors[k + kFetchAhead]));
    const QVSector& sector = table.sector(sectors[k]);
    block.reserve(2 * kRoom +
                  8 * (sector.inCount() + size_t(sector.outCount())));
    block.put("Sector ");
    block.number(sectors[k], 5);
    block.put("  -  ");
    for (size_t w = 0; w < sector.inCount(); ++w) {
      const QVWarp& in = sector.inWarp(w);
      if (!in.oneWay) continue;
      block.put('<');
      block.number(in.sector, 5);
      block.put("> ");
    }
    for (int w = 0; w < sector.outCount(); ++w) {
      const QVWarp& out = sector.outWarp(w);
      const WarpMarks* marks = &kPlainWarp;
      if (out.oneWay)
        marks = &kOneWayWarp;
      else if (doors.isDoor(out.sector))
        marks = &kEntranceWarp;
      else if (!table.sector(out.sector).explored)
        marks = &kUnexploredWarp;
      block.put(marks->open);
      block.number(out.sector, 5);
      block.put(marks->close, marks->closeLength);
    }
    block.put('\n');
  }
  block.reserve(2 * kRoom + 80);
  block.put('\n');
  block.put("----------------------------------------");
  block.put("----------------------------------------\n\n");
  std::fwrite(block.data(), 1, block.size(), report);
  if (std::ferror(report)) FileError(kCannotWriteReport);
}

// The bubble's entry point: the block as the run's table and /f make it.
void QVBubble::writeTo(std::FILE* report) const {
  writeReportBlock(*this, Globals::sectors, Globals::bogusBubbles, report);
}
