#include "QVBubble.h"

#include <algorithm>
#include <string>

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

// Appends the decimal digits of `value`, right-aligned with blanks in
// `width` columns.
void appendNumber(std::string& out, unsigned value, size_t width = 0) {
  char digits[10];
  size_t length = 0;
  do {
    digits[length++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (length < width) out.append(width - length, ' ');
  while (length > 0) out += digits[--length];
}

bool listHas(const std::vector<uint16_t>& list, uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

QVBubble::QVBubble() { reserveForGobble(); }

QVBubble::QVBubble(uint16_t entrance) { reseed(entrance); }

QVBubble::QVBubble(const uint16_t* sectors, uint32_t sectorCount,
                   const uint16_t* entrances, uint32_t entranceCount,
                   const uint16_t* backDoors, uint32_t backDoorCount,
                   bool outsideInWarp)
    : outsideInWarp(outsideInWarp),
      sectors_(sectors, sectors + sectorCount),
      entrances_(entrances, entrances + entranceCount),
      backDoors_(backDoors, backDoors + backDoorCount) {}

QVBubble::QVBubble(const QVBubble& other)
    : outsideInWarp(other.outsideInWarp),
      sectors_(other.sectors_),
      entrances_(other.entrances_),
      backDoors_(other.backDoors_) {}

QVBubble& QVBubble::operator=(const QVBubble& other) {
  if (this != &other) {
    sectors_ = other.sectors_;
    entrances_ = other.entrances_;
    backDoors_ = other.backDoors_;
    outsideInWarp = other.outsideInWarp;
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

// The block is put together in memory and written at once: formatting
// every number through the stream costs more than the rest of a run that
// reports many bubbles.
void QVBubble::writeTo(std::FILE* report) const {
  const unsigned sectorTotal = sectorCount();
  const unsigned entranceTotal = entranceCount();
  std::string block;
  block.reserve(256 + 80 * size_t(sectorTotal));

  // Headline, with the entrance list twelve to a line when there are several.
  appendNumber(block, sectorTotal - entranceTotal);
  block += Globals::bogusBubbles ? "-sector bogus bubble with "
                                 : "-sector bubble with ";
  if (entranceTotal == 1) {
    block += "entrance at ";
    appendNumber(block, entrances_[0]);
    block += ".\n";
  } else {
    appendNumber(block, entranceTotal);
    block += " entrances at:\n";
    for (unsigned i = 0; i < entranceTotal; ++i) {
      appendNumber(block, entrances_[i], 6);
      if ((i + 1) % 12 == 0 || i + 1 == entranceTotal) block += '\n';
    }
  }

  // Members other than entrances, ten to a line, back doors in parentheses.
  const std::vector<uint16_t> doors = sortedUnique(entrances_);
  const std::vector<uint16_t> backDoors = sortedUnique(backDoors_);
  block += "\nSectors in bubble:\n";
  unsigned written = 0;
  for (unsigned k = 1; k < sectorTotal; ++k) {
    const uint16_t s = sectors_[k];
    const bool last = k + 1 == sectorTotal;
    if (sortedHas(doors, s)) {
      if (last && written % 10 != 0) block += '\n';
      continue;
    }
    const bool backDoor = sortedHas(backDoors, s);
    block += backDoor ? '(' : ' ';
    appendNumber(block, s);
    block += backDoor ? ") " : "  ";
    ++written;
    if (written % 10 == 0 || last) block += '\n';
  }
  block += '\n';

  // One detail line per member: one-way warps in, then every warp out.
  for (unsigned k = 0; k < sectorTotal; ++k) {
    const QVSector& sector = Globals::sectors.sector(sectors_[k]);
    block += "Sector ";
    appendNumber(block, sectors_[k], 5);
    block += "  -  ";
    for (size_t w = 0; w < sector.inCount(); ++w) {
      const QVWarp& in = sector.inWarp(w);
      if (!in.oneWay) continue;
      block += '<';
      appendNumber(block, in.sector, 5);
      block += "> ";
    }
    for (int w = 0; w < sector.outCount(); ++w) {
      const QVWarp& out = sector.outWarp(w);
      const char* marks = "   ";
      if (out.oneWay)
        marks = "() ";
      else if (sortedHas(doors, out.sector))
        marks = "{}";
      else if (!Globals::sectors.sector(out.sector).explored)
        marks = "[]";
      block += marks[0];
      appendNumber(block, out.sector, 5);
      block += marks + 1;
    }
    block += '\n';
  }
  block += '\n';
  block += "----------------------------------------";
  block += "----------------------------------------\n\n";
  std::fwrite(block.data(), 1, block.size(), report);
  if (std::ferror(report)) FileError(202);
}

QVBubbleSet::QVBubbleSet(uint32_t capacity) : capacity_(capacity) {}

namespace {

// Pool chunks hold this many sector numbers, or one bubble when it is
// larger.
constexpr uint32_t kChunkLength = 1u << 20;

}  // namespace

// Room for `length` sector numbers at the end of the pool, recorded in
// `entry`.
uint16_t* QVBubbleSet::reserve(uint32_t length, Entry& entry) {
  if (chunks_.empty() || chunkSize_ - chunkUsed_ < length) {
    chunkSize_ = std::max(kChunkLength, length);
    chunks_.emplace_back(new uint16_t[chunkSize_]);
    chunkUsed_ = 0;
  }
  entry.chunk = uint32_t(chunks_.size() - 1);
  entry.start = chunkUsed_;
  chunkUsed_ += length;
  return chunks_.back().get() + entry.start;
}

bool QVBubbleSet::add(const QVBubble& bubble) {
  if (isFull()) return false;
  Entry entry;
  entry.sectorCount = bubble.sectorCount();
  entry.entranceCount = uint8_t(bubble.entranceCount());
  entry.backDoorCount = bubble.backDoorCount();
  entry.outsideInWarp = bubble.outsideInWarp;
  uint16_t* at = reserve(listLength(entry), entry);
  at = std::copy(bubble.sectors().begin(), bubble.sectors().end(), at);
  at = std::copy(bubble.entrances().begin(), bubble.entrances().end(), at);
  std::copy(bubble.backDoors().begin(), bubble.backDoors().end(), at);
  entries_.push_back(entry);
  return true;
}

bool QVBubbleSet::addGrowth(const uint16_t* sectors, uint32_t sectorCount,
                            uint32_t frontier, const uint16_t* backDoors,
                            uint32_t backDoorCount, bool outsideInWarp) {
  if (isFull()) return false;
  Entry entry;
  entry.sectorCount = sectorCount;
  entry.entranceCount = uint8_t(1 + sectorCount - frontier);
  entry.backDoorCount = backDoorCount;
  entry.outsideInWarp = outsideInWarp;
  uint16_t* at = reserve(listLength(entry), entry);
  at = std::copy(sectors, sectors + sectorCount, at);
  *at++ = sectors[0];
  at = std::copy(sectors + frontier, sectors + sectorCount, at);
  std::copy(backDoors, backDoors + backDoorCount, at);
  entries_.push_back(entry);
  return true;
}

void QVBubbleSet::addLists(Entry entry, const uint16_t* lists) {
  uint16_t* at = reserve(listLength(entry), entry);
  std::copy(lists, lists + listLength(entry), at);
  entries_.push_back(entry);
}

QVBubble QVBubbleSet::operator[](uint32_t i) const {
  const Entry& e = entries_[i];
  const uint16_t* sectors = sectorsOf(e);
  const uint16_t* entrances = sectors + e.sectorCount;
  const uint16_t* backDoors = entrances + e.entranceCount;
  return QVBubble(sectors, e.sectorCount, entrances, e.entranceCount, backDoors,
                  e.backDoorCount, e.outsideInWarp);
}

// Finds the redundant bubbles of a set without comparing every pair.
//
// Any bubble that contains bubble A holds each of A's sectors, so only the
// bubbles that hold one of them need to be looked at: A's key, the sector
// of A held by the fewest bubbles. Only key sectors get a list of the
// bubbles that hold them. The sorted member sets of all bubbles lie in one
// pool, and a 64-bit signature of each (one bit per sector hash) turns most
// candidates away before their members are compared.
class BubbleIndex {
 public:
  explicit BubbleIndex(const QVBubbleSet& set);

  // Whether another bubble makes bubble i redundant.
  bool isRedundant(uint32_t i) const;

 private:
  static uint64_t bitOf(uint16_t s) {
    return uint64_t(1) << ((uint32_t(s) * 0x9E3779B1u) >> 26);
  }
  const uint16_t* membersBegin(uint32_t i) const {
    return members_.data() + membersStart_[i];
  }
  const uint16_t* membersEnd(uint32_t i) const {
    return members_.data() + membersStart_[i + 1];
  }
  uint32_t count() const { return uint32_t(sectorCount_.size()); }
  void collectMembers(const QVBubbleSet& set);
  void fileHolders();
  bool contains(uint32_t outer, uint32_t inner) const;
  bool makesRedundant(uint32_t j, uint32_t i) const {
    if (j == i || !contains(j, i)) return false;
    return j > i || !contains(i, j);
  }

  std::vector<uint16_t> members_;
  std::vector<uint64_t> membersStart_;  // one more than there are bubbles
  std::vector<uint64_t> signature_;
  std::vector<uint32_t> sectorCount_;
  std::vector<uint8_t> entranceCount_;
  std::vector<uint32_t> shared_;        // by sector: bubbles holding it
  std::vector<uint16_t> key_;           // by bubble; 0 without members
  std::vector<uint32_t> holdersStart_;  // by sector, one more than sectors
  std::vector<uint32_t> holders_;       // holders of key sectors, by sector
};

BubbleIndex::BubbleIndex(const QVBubbleSet& set)
    : membersStart_(size_t(set.count()) + 1, 0),
      signature_(set.count(), 0),
      sectorCount_(set.count()),
      entranceCount_(set.count()),
      shared_(65536, 0),
      key_(set.count(), 0),
      holdersStart_(65536 + 1, 0) {
  collectMembers(set);
  fileHolders();
}

void BubbleIndex::collectMembers(const QVBubbleSet& set) {
  uint64_t total = 0;
  for (const QVBubbleSet::Entry& e : set.entries_) total += e.sectorCount;
  members_.reserve(total);
  for (uint32_t i = 0; i < count(); ++i) {
    const QVBubbleSet::Entry& e = set.entries_[i];
    sectorCount_[i] = e.sectorCount;
    entranceCount_[i] = e.entranceCount;
    const uint16_t* sectors = set.sectorsOf(e);
    const auto from = members_.end() - members_.begin();
    members_.insert(members_.end(), sectors, sectors + e.sectorCount);
    std::sort(members_.begin() + from, members_.end());
    members_.erase(std::unique(members_.begin() + from, members_.end()),
                   members_.end());
    membersStart_[i + 1] = members_.size();
    for (const uint16_t* s = membersBegin(i); s != membersEnd(i); ++s) {
      signature_[i] |= bitOf(*s);
      ++shared_[*s];
    }
  }
}

void BubbleIndex::fileHolders() {
  std::vector<uint8_t> isKey(65536, 0);
  for (uint32_t i = 0; i < count(); ++i) {
    if (membersBegin(i) == membersEnd(i)) continue;
    const uint16_t* rarest = membersBegin(i);
    for (const uint16_t* s = rarest; s != membersEnd(i); ++s)
      if (shared_[*s] < shared_[*rarest]) rarest = s;
    key_[i] = *rarest;
    isKey[*rarest] = 1;
  }
  for (uint32_t i = 0; i < count(); ++i)
    for (const uint16_t* s = membersBegin(i); s != membersEnd(i); ++s)
      if (isKey[*s]) ++holdersStart_[*s + 1u];
  for (size_t s = 1; s < holdersStart_.size(); ++s)
    holdersStart_[s] += holdersStart_[s - 1];
  holders_.resize(holdersStart_.back());
  std::vector<uint32_t> fill(holdersStart_.begin(), holdersStart_.end() - 1);
  for (uint32_t i = 0; i < count(); ++i)
    for (const uint16_t* s = membersBegin(i); s != membersEnd(i); ++s)
      if (isKey[*s]) holders_[fill[*s]++] = i;
}

// A bubble without members is compared with every other.
bool BubbleIndex::isRedundant(uint32_t i) const {
  if (membersBegin(i) == membersEnd(i)) {
    for (uint32_t j = 0; j < count(); ++j)
      if (makesRedundant(j, i)) return true;
    return false;
  }
  const uint16_t key = key_[i];
  for (uint32_t k = holdersStart_[key]; k < holdersStart_[key + 1u]; ++k)
    if (makesRedundant(holders_[k], i)) return true;
  return false;
}

bool BubbleIndex::contains(uint32_t outer, uint32_t inner) const {
  if (sectorCount_[outer] < sectorCount_[inner]) return false;
  if (entranceCount_[inner] < entranceCount_[outer]) return false;
  if ((signature_[inner] & ~signature_[outer]) != 0) return false;
  return std::includes(membersBegin(outer), membersEnd(outer),
                       membersBegin(inner), membersEnd(inner));
}

void QVBubbleSet::trimBubblesTo(QVBubbleSet& result) const {
  BubbleIndex index(*this);
  for (uint32_t i = 0; i < count(); ++i) {
    if (index.isRedundant(i)) continue;
    if (!result.isFull()) result.addLists(entries_[i], sectorsOf(entries_[i]));
  }
}
