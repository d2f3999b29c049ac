#include "QVSector.h"

#include "AbEnds.h"
#include "Globals.h"
#include "PlotCapture.h"
#include "QVBubble.h"
#include "QVRemaps.h"
#include "SectorDataFile.h"
#include "SectorDatabase.h"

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
    if (i % kProgressInterval == 0 || i == total) showProgress(i);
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
// Sources and the database, each read or written by its own unit

void QVSectorArray::readWarpData(std::FILE* in) {
  loadSectorDataFile(*this, in);
}

void QVSectorArray::readPlotData(std::FILE* in) { loadPlotCapture(*this, in); }

uint16_t QVSectorArray::readDatabaseHeader(std::FILE* in) {
  return ::readDatabaseHeader(in);
}

void QVSectorArray::readBinaryData(std::FILE* in) { loadDatabase(*this, in); }

void QVSectorArray::writeBinaryData(std::FILE* out) const {
  saveDatabase(*this, out);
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
