/*
 * Implements a bubble's own lists and tests, a pool that hands out blocks of sector numbers from
 * growing chunks, and a set that stores bubbles as small entries pointing into two such pools.
 * Bubbles enter the set through add, addGrowth or addCandidate; any held-back candidates are
 * flushed first, so entries stay in the order added. Each stored entry takes its sector block
 * (placeSectors), then drops earlier entries it overtakes (forgetOvertaken), then takes its list
 * block (placeLists). forgetOvertaken must come before placeLists: giveBack only reclaims the last
 * block handed out. operator[] rebuilds a full QVBubble from an entry.
 */
#include "search/QVBubble.h"

#include <algorithm>

#include "base/Globals.h"
#include "map/QVSector.h"

namespace {

bool listHas(const std::vector<uint16_t>& list, uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::vector<uint16_t> sortedUnique(const std::vector<uint16_t>& list) {
  std::vector<uint16_t> sorted(list);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

bool sortedHas(const std::vector<uint16_t>& sorted, uint16_t s) {
  return std::binary_search(sorted.begin(), sorted.end(), s);
}

QVBubble::QVBubble() = default;

// The entrance is both sector 0 and the only entrance, as later code that skips index 0 expects.
QVBubble::QVBubble(uint16_t entrance)
    : sectors_(1, entrance), entrances_(1, entrance) {}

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

bool QVBubble::addSector(uint16_t s, uint32_t capacity) {
  // A capacity of 0 refuses every sector.
  if (sectors_.size() + 1 > capacity) return false;
  sectors_.push_back(s);
  return true;
}

bool QVBubble::addEntrance(uint16_t s, uint32_t limit) {
  // Sector 0 is accepted without using up any of the limit.
  if (s == 0) return true;
  if (entrances_.size() + 1 > limit) return false;
  entrances_.push_back(s);
  return true;
}

bool QVBubble::addSector(uint16_t s) {
  return addSector(s, Globals::bubbleCapacity());
}

bool QVBubble::addEntrance(uint16_t s) {
  return addEntrance(s, Globals::maxEntrances);
}

void QVBubble::addBackDoor(uint16_t s) { backDoors_.push_back(s); }

bool QVBubble::hasSector(uint16_t s) const { return listHas(sectors_, s); }
bool QVBubble::hasEntrance(uint16_t s) const { return listHas(entrances_, s); }
bool QVBubble::isBackDoor(uint16_t s) const { return listHas(backDoors_, s); }

// Entrance and back-door lists are matched only by length; sectors must match element by element
// and in order.
bool QVBubble::operator==(const QVBubble& other) const {
  return sectors_.size() == other.sectors_.size() &&
         backDoors_.size() == other.backDoors_.size() &&
         entrances_.size() == other.entrances_.size() &&
         outsideInWarp == other.outsideInWarp && sectors_ == other.sectors_;
}

// The count checks reject cheaply before sorting. Example: this {5,3,9} with 2 entrances contains
// other {9,3} with 2 entrances, but not if the other had 1.
bool QVBubble::containsBubble(const QVBubble& other) const {
  if (sectorCount() < other.sectorCount()) return false;
  if (other.entranceCount() < entranceCount()) return false;
  std::vector<uint16_t> mine = sortedUnique(sectors_);
  for (uint16_t s : other.sectors_)
    if (!sortedHas(mine, s)) return false;
  return true;
}

bool QVBubble::isBogus() const { return isBogusIn(Globals::sectors); }

bool QVBubble::isBogusIn(const QVSectorArray& table) const {
  if (!outsideInWarp) return false;
  std::vector<uint16_t> members = sortedUnique(sectors_);
  std::vector<uint16_t> doors = sortedUnique(entrances_);
  // Starts at 1 to skip the primary entrance; other entrances are skipped too, so only a one-way
  // in-warp into a plain member from a non-member makes the bubble fake.
  for (size_t k = 1; k < sectors_.size(); ++k) {
    if (sortedHas(doors, sectors_[k])) continue;
    const QVSector& sector = table.sector(sectors_[k]);
    for (size_t w = 0; w < sector.inCount(); ++w) {
      const QVWarp& in = sector.inWarp(w);
      if (in.oneWay && !sortedHas(members, in.sector)) return true;
    }
  }
  return false;
}

namespace {

// Pool chunks hold this many sector numbers, or one block when it is
// larger. The first chunks are smaller, each twice the one before, so that
// a set of a few bubbles does not take (and, in a checked build, poison)
// megabytes.
constexpr uint32_t kChunkLength = 1u << 20;
constexpr uint32_t kFirstChunkLength = 1u << 12;

}  // namespace

uint16_t* SectorPool::take(uint32_t length, Place& place) {
  // A new chunk is opened when the last one lacks room; what is left of the old one is never used.
  // Sizes run 4096, 8192, … up to 2^20, but a larger request gets a chunk of exactly its length.
  // Example: size_ 4096, used_ 4000, length 200 gives a new 8192 chunk.
  if (chunks_.empty() || size_ - used_ < length) {
    const uint32_t next =
        chunks_.empty() ? kFirstChunkLength : std::min(kChunkLength, 2 * size_);
    size_ = std::max(next, length);
    chunks_.emplace_back(size_, TableStart::kUnset);
    used_ = 0;
  }
  place = Place{uint32_t(chunks_.size() - 1), used_};
  used_ += length;
  return chunks_.back().data() + place.start;
}

uint16_t* SectorPool::extend(const Place& place, uint32_t length,
                             uint32_t more) {
  // The block must end exactly at used_ in the last chunk, so nothing was handed out after it. The
  // caller gets nullptr otherwise and must copy.
  if (place.chunk + 1 != chunks_.size() || place.start + length != used_ ||
      size_ - used_ < more)
    return nullptr;
  uint16_t* end = chunks_.back().data() + used_;
  used_ += more;
  return end;
}

void SectorPool::giveBack(const Place& place, uint32_t length) {
  // Rewinds only when the block is the last one handed out; otherwise its room stays taken.
  if (place.chunk + 1 == chunks_.size() && place.start + length == used_)
    used_ = place.start;
}

QVBubbleSet::QVBubbleSet(uint32_t capacity, Keeping keeping)
    : capacity_(capacity), keeping_(keeping) {}

// Shares the block of the bubble added last when these sectors begin with
// all of its sectors and the block can grow in place; copies otherwise.
void QVBubbleSet::placeSectors(const uint16_t* sectors, uint32_t count,
                               Entry& entry) {
  // Example: the last entry holds [7,2,4] and the new sectors are [7,2,4,9,1]. The block grows by
  // 2, 9 and 1 are written after it, and both entries share one Place; the older one still reads
  // only its first 3. Lists live in a separate pool so that consecutive sector blocks stay
  // adjacent and can keep growing.
  if (!entries_.empty()) {
    const Entry& last = entries_.back();
    const uint32_t shared = last.sectorCount;
    if (shared <= count &&
        std::equal(sectors, sectors + shared, sectorPool_.at(last.sectors))) {
      uint16_t* end = sectorPool_.extend(last.sectors, shared, count - shared);
      if (end != nullptr) {
        std::copy(sectors + shared, sectors + count, end);
        entry.sectors = last.sectors;
        return;
      }
    }
  }
  std::copy(sectors, sectors + count, sectorPool_.take(count, entry.sectors));
}

void QVBubbleSet::placeLists(const uint16_t* entrances, uint32_t entranceCount,
                             const uint16_t* backDoors, uint32_t backDoorCount,
                             Entry& entry) {
  uint16_t* at = listPool_.take(entranceCount + backDoorCount, entry.lists);
  at = std::copy(entrances, entrances + entranceCount, at);
  std::copy(backDoors, backDoors + backDoorCount, at);
}

bool QVBubbleSet::add(const QVBubble& bubble) {
  if (isFull()) return false;
  // Held-back candidates are stored before this bubble so the order added is kept.
  endGrowth();
  Entry entry;
  entry.sectorCount = bubble.sectorCount();
  entry.backDoorCount = bubble.backDoorCount();
  entry.entranceCount = uint8_t(bubble.entranceCount());
  entry.entrancesListed = true;
  entry.outsideInWarp = bubble.outsideInWarp;
  placeSectors(bubble.sectors().data(), entry.sectorCount, entry);
  forgetOvertaken(entry);
  placeLists(bubble.entrances().data(), entry.entranceCount,
             bubble.backDoors().data(), entry.backDoorCount, entry);
  hold(entry);
  return true;
}

bool QVBubbleSet::addGrowth(const uint16_t* sectors, uint32_t sectorCount,
                            uint32_t frontier, const uint16_t* backDoors,
                            uint32_t backDoorCount, bool outsideInWarp) {
  if (isFull()) return false;
  endGrowth();
  // Counted here, not through hold: storeGrowth pushes directly, because candidates stored later
  // by storeCandidates were already counted in addCandidate.
  ++added_;
  storeGrowth(sectors, sectorCount, frontier, backDoors, backDoorCount,
              outsideInWarp);
  return true;
}

// A candidate is overtaken by any later one of its growth with no more
// entrances: those left have fewer entrances than every later one.
void QVBubbleSet::storeCandidates() {
  uint32_t fewest = UINT32_MAX;
  // Scans backward keeping the fewest entrances seen after each candidate. Example: entrances
  // 3,2,2 keep only the last; 1,2 keep both. The kept ones are stored from the latest call's
  // lists, which begin with every earlier call's.
  for (size_t i = candidates_.size(); i-- > 0;) {
    Candidate& c = candidates_[i];
    const uint32_t entrances = 1 + c.sectorCount - c.frontier;
    c.kept = entrances < fewest;
    fewest = std::min(fewest, entrances);
  }
  for (const Candidate& c : candidates_)
    if (c.kept)
      storeGrowth(growthSectors_, c.sectorCount, c.frontier, growthDoors_,
                  c.backDoorCount, c.outsideInWarp);
  candidates_.clear();
}

void QVBubbleSet::storeGrowth(const uint16_t* sectors, uint32_t sectorCount,
                              uint32_t frontier, const uint16_t* backDoors,
                              uint32_t backDoorCount, bool outsideInWarp) {
  Entry entry;
  entry.sectorCount = sectorCount;
  entry.backDoorCount = backDoorCount;
  // The entrances are sectors[0] plus those from frontier on. Example: sectorCount 10 and frontier
  // 8 give sectors 0, 8 and 9, so 3 entrances.
  entry.entranceCount = uint8_t(1 + sectorCount - frontier);
  entry.entrancesListed = false;
  entry.outsideInWarp = outsideInWarp;
  placeSectors(sectors, sectorCount, entry);
  forgetOvertaken(entry);
  // Only back doors go to the list pool; operator[] rebuilds the entrances from the sectors.
  placeLists(nullptr, 0, backDoors, backDoorCount, entry);
  entries_.push_back(entry);
}

// When the set keeps only what is worth trimming: forgets the bubbles held
// last whose sectors the new entry shares, which it therefore begins with
// all of, and that have at least as many entrances. The new bubble comes
// later and contains each of them, so trimming would drop them; and what
// they would drop, it drops too.
void QVBubbleSet::forgetOvertaken(const Entry& entry) {
  if (keeping_ != Keeping::worthTrimming) return;
  while (!entries_.empty()) {
    const Entry& last = entries_.back();
    // An equal Place means the new entry's block was extended from this one, so it starts with all
    // of its sectors. Popping stops at the first held entry with fewer entrances.
    if (last.sectors.chunk != entry.sectors.chunk ||
        last.sectors.start != entry.sectors.start ||
        last.entranceCount < entry.entranceCount)
      return;
    // Matches the length placeLists took for this entry, so giveBack can rewind the pool.
    const uint32_t listed = last.entrancesListed ? last.entranceCount : 0;
    listPool_.giveBack(last.lists, listed + last.backDoorCount);
    entries_.pop_back();
  }
}

void QVBubbleSet::hold(const Entry& entry) {
  entries_.push_back(entry);
  ++added_;
}

// Stores a copy of entry `e` of set `from`, in the same form.
void QVBubbleSet::addCopy(const QVBubbleSet& from, const Entry& e) {
  const uint16_t* sectors = from.sectorsOf(e);
  const uint16_t* lists = from.listPool_.at(e.lists);
  // Listed entries keep their counts and go through hold, which counts them. Growth-form entries
  // recover their frontier as sectorCount + 1 - entranceCount, the inverse of storeGrowth.
  if (e.entrancesListed) {
    Entry entry = e;
    placeSectors(sectors, e.sectorCount, entry);
    forgetOvertaken(entry);
    placeLists(lists, e.entranceCount, lists + e.entranceCount, e.backDoorCount,
               entry);
    hold(entry);
  } else {
    addGrowth(sectors, e.sectorCount, e.sectorCount + 1 - e.entranceCount,
              lists, e.backDoorCount, e.outsideInWarp);
  }
}

QVBubble QVBubbleSet::operator[](uint32_t i) const {
  const Entry& e = entries_[i];
  const uint16_t* sectors = sectorsOf(e);
  const uint16_t* lists = listPool_.at(e.lists);
  if (e.entrancesListed)
    return QVBubble(sectors, e.sectorCount, lists, e.entranceCount,
                    lists + e.entranceCount, e.backDoorCount, e.outsideInWarp);
  // Growth form: sectors[0] followed by the last entranceCount - 1 sectors. Example: 10 sectors
  // and 3 entrances give sectors 0, 8 and 9.
  std::vector<uint16_t> entrances(1, sectors[0]);
  entrances.insert(entrances.end(),
                   sectors + e.sectorCount + 1 - e.entranceCount,
                   sectors + e.sectorCount);
  return QVBubble(sectors, e.sectorCount, entrances.data(), e.entranceCount,
                  lists, e.backDoorCount, e.outsideInWarp);
}
