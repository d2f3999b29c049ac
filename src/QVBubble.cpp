#include "QVBubble.h"

#include <algorithm>

#include "AbEnds.h"
#include "Globals.h"

namespace {

std::vector<uint16_t> sortedUnique(const std::vector<uint16_t>& list) {
  std::vector<uint16_t> sorted(list);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

bool sortedHas(const std::vector<uint16_t>& sorted, uint16_t s) {
  return std::binary_search(sorted.begin(), sorted.end(), s);
}

bool listHas(const std::vector<uint16_t>& list, uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

QVBubble::QVBubble() { reserveForGobble(); }

QVBubble::QVBubble(uint16_t entrance) { reseed(entrance); }

QVBubble::QVBubble(const QVBubble& other)
    : outsideInWarp(other.outsideInWarp),
      sectors_(other.sectors_),
      entrances_(other.entrances_),
      backDoors_(other.backDoors_) {
  reserveForGobble();
}

QVBubble& QVBubble::operator=(const QVBubble& other) {
  if (this != &other) {
    sectors_ = other.sectors_;
    entrances_ = other.entrances_;
    backDoors_ = other.backDoors_;
    outsideInWarp = other.outsideInWarp;
    reserveForGobble();
  }
  return *this;
}

void QVBubble::reserveForGobble() {
  if (!Globals::gobbleMemory) return;
  sectors_.reserve(Globals::bubbleCapacity());
  entrances_.reserve(Globals::maxEntrances);
}

void QVBubble::reseed(uint16_t entrance) {
  reserveForGobble();
  sectors_.assign(1, entrance);
  entrances_.assign(1, entrance);
  backDoors_.clear();
  outsideInWarp = false;
}

bool QVBubble::addSector(uint16_t s) {
  if (sectors_.size() + 1 > Globals::bubbleCapacity()) return false;
  sectors_.push_back(s);
  return true;
}

bool QVBubble::addEntrance(uint16_t s) {
  if (s == 0) return true;
  if (entrances_.size() + 1 > Globals::maxEntrances) return false;
  entrances_.push_back(s);
  return true;
}

bool QVBubble::addBackDoor(uint16_t s) {
  backDoors_.push_back(s);
  return true;
}

bool QVBubble::hasSector(uint16_t s) const { return listHas(sectors_, s); }
bool QVBubble::hasEntrance(uint16_t s) const { return listHas(entrances_, s); }
bool QVBubble::isBackDoor(uint16_t s) const { return listHas(backDoors_, s); }

bool QVBubble::operator==(const QVBubble& other) const {
  return sectors_.size() == other.sectors_.size() &&
         backDoors_.size() == other.backDoors_.size() &&
         entrances_.size() == other.entrances_.size() &&
         outsideInWarp == other.outsideInWarp && sectors_ == other.sectors_;
}

bool QVBubble::containsBubble(const QVBubble& other) const {
  if (sectorCount() < other.sectorCount()) return false;
  if (other.entranceCount() < entranceCount()) return false;
  std::vector<uint16_t> mine = sortedUnique(sectors_);
  for (uint16_t s : other.sectors_)
    if (!sortedHas(mine, s)) return false;
  return true;
}

bool QVBubble::isBogus() const {
  if (!outsideInWarp) return false;
  std::vector<uint16_t> members = sortedUnique(sectors_);
  std::vector<uint16_t> doors = sortedUnique(entrances_);
  for (size_t k = 1; k < sectors_.size(); ++k) {
    if (sortedHas(doors, sectors_[k])) continue;
    const QVSector& sector = Globals::sectors.sector(sectors_[k]);
    for (size_t w = 0; w < sector.inCount(); ++w) {
      const QVWarp& in = sector.inWarp(w);
      if (in.oneWay && !sortedHas(members, in.sector)) return true;
    }
  }
  return false;
}

void QVBubble::writeTo(std::FILE* report) const {
  const unsigned sectorTotal = sectorCount();
  const unsigned entranceTotal = entranceCount();
  const char* bogus = Globals::bogusBubbles ? "bogus " : "";

  // Headline, with the entrance list twelve to a line when there are several.
  std::fprintf(report, "%u-sector %sbubble with ", sectorTotal - entranceTotal,
               bogus);
  if (entranceTotal == 1) {
    std::fprintf(report, "entrance at %u.\n", unsigned(entrances_[0]));
  } else {
    std::fprintf(report, "%u entrances at:\n", entranceTotal);
    for (unsigned i = 0; i < entranceTotal; ++i) {
      std::fprintf(report, "%6u", unsigned(entrances_[i]));
      if ((i + 1) % 12 == 0 || i + 1 == entranceTotal) std::fputc('\n', report);
    }
  }

  // Members other than entrances, ten to a line, back doors in parentheses.
  const std::vector<uint16_t> doors = sortedUnique(entrances_);
  const std::vector<uint16_t> backDoors = sortedUnique(backDoors_);
  std::fputs("\nSectors in bubble:\n", report);
  unsigned written = 0;
  for (unsigned k = 1; k < sectorTotal; ++k) {
    const uint16_t s = sectors_[k];
    const bool last = k + 1 == sectorTotal;
    if (sortedHas(doors, s)) {
      if (last && written % 10 != 0) std::fputc('\n', report);
      continue;
    }
    if (sortedHas(backDoors, s))
      std::fprintf(report, "(%u) ", unsigned(s));
    else
      std::fprintf(report, " %u  ", unsigned(s));
    ++written;
    if (written % 10 == 0 || last) std::fputc('\n', report);
  }
  std::fputc('\n', report);

  // One detail line per member: one-way warps in, then every warp out.
  for (unsigned k = 0; k < sectorTotal; ++k) {
    const QVSector& sector = Globals::sectors.sector(sectors_[k]);
    std::fprintf(report, "Sector %5u  -  ", unsigned(sectors_[k]));
    for (size_t w = 0; w < sector.inCount(); ++w) {
      const QVWarp& in = sector.inWarp(w);
      if (in.oneWay) std::fprintf(report, "<%5u> ", unsigned(in.sector));
    }
    for (int w = 0; w < sector.outCount(); ++w) {
      const QVWarp& out = sector.outWarp(w);
      const char* format = " %5u  ";
      if (out.oneWay)
        format = "(%5u) ";
      else if (sortedHas(doors, out.sector))
        format = "{%5u}";
      else if (!Globals::sectors.sector(out.sector).explored)
        format = "[%5u]";
      std::fprintf(report, format, unsigned(out.sector));
    }
    std::fputc('\n', report);
  }
  std::fputs("\n", report);
  std::fputs("----------------------------------------", report);
  std::fputs("----------------------------------------\n\n", report);
  if (std::ferror(report)) FileError(202);
}

QVBubbleSet::QVBubbleSet(uint32_t capacity) : capacity_(capacity) {}

bool QVBubbleSet::add(QVBubble&& bubble) {
  if (isFull()) return false;
  bubbles_.push_back(std::move(bubble));
  return true;
}

namespace {

// Sorted member sets of every bubble, and for every sector the bubbles that
// hold it, so that the bubbles that could contain a given one can be found
// without comparing every pair.
class ContainmentIndex {
 public:
  explicit ContainmentIndex(const std::vector<QVBubble>& bubbles)
      : bubbles_(bubbles), members_(bubbles.size()), start_(65537 + 1, 0) {
    for (size_t i = 0; i < bubbles.size(); ++i) {
      members_[i] = sortedUnique(bubbles[i].sectors());
      for (uint16_t s : members_[i]) ++start_[s + 1u];
    }
    for (size_t s = 1; s < start_.size(); ++s) start_[s] += start_[s - 1];
    holders_.resize(start_.back());
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < bubbles.size(); ++i)
      for (uint16_t s : members_[i]) holders_[fill[s]++] = uint32_t(i);
  }

  // Whether bubble `outer` contains bubble `inner`.
  bool contains(uint32_t outer, uint32_t inner) const {
    const QVBubble& a = bubbles_[outer];
    const QVBubble& b = bubbles_[inner];
    if (a.sectorCount() < b.sectorCount()) return false;
    if (b.entranceCount() < a.entranceCount()) return false;
    return std::includes(members_[outer].begin(), members_[outer].end(),
                         members_[inner].begin(), members_[inner].end());
  }

  // Whether another bubble makes bubble i redundant. Any bubble that
  // contains it holds each of its sectors, so only the holders of its
  // least-shared sector need to be looked at.
  bool isRedundant(uint32_t i) const {
    const std::vector<uint16_t>& mine = members_[i];
    if (mine.empty()) return isRedundantAmong(i, 0, uint32_t(bubbles_.size()));
    uint16_t rarest = mine[0];
    for (uint16_t s : mine)
      if (holderCount(s) < holderCount(rarest)) rarest = s;
    for (uint32_t k = start_[rarest]; k < start_[rarest + 1u]; ++k)
      if (makesRedundant(holders_[k], i)) return true;
    return false;
  }

 private:
  uint32_t holderCount(uint16_t s) const { return start_[s + 1u] - start_[s]; }

  bool isRedundantAmong(uint32_t i, uint32_t from, uint32_t to) const {
    for (uint32_t j = from; j < to; ++j)
      if (makesRedundant(j, i)) return true;
    return false;
  }

  bool makesRedundant(uint32_t j, uint32_t i) const {
    if (j == i || !contains(j, i)) return false;
    return j > i || !contains(i, j);
  }

  const std::vector<QVBubble>& bubbles_;
  std::vector<std::vector<uint16_t>> members_;
  std::vector<uint32_t> start_;
  std::vector<uint32_t> holders_;
};

}  // namespace

void QVBubbleSet::trimBubblesTo(QVBubbleSet& result) const {
  ContainmentIndex index(bubbles_);
  for (uint32_t i = 0; i < count(); ++i) {
    if (index.isRedundant(i)) continue;
    QVBubble copy(bubbles_[i]);
    result.add(std::move(copy));
  }
}
