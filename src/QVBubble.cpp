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

  static constexpr size_t kNumberRoom = 20;

 private:
  std::string text_;
  size_t used_ = 0;
};

// Starts fetching what the detail line of a sector reads besides its
// record: its in-warps and the records of its out-warp targets.
void fetchWarpsOf(const QVSector& sector) {
  if (sector.inCount() != 0) __builtin_prefetch(&sector.inWarp(0));
  for (int w = 0; w < sector.outCount(); ++w)
    __builtin_prefetch(&Globals::sectors.sector(sector.outWarp(w).sector));
}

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

bool listHas(const std::vector<uint16_t>& list, uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

QVBubble::QVBubble() = default;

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

void QVBubble::addBackDoor(uint16_t s) { backDoors_.push_back(s); }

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
  // Room is made per list and per line: the numbers need at most
  // kNumberRoom characters each, and the fixed texts are shorter than that.
  constexpr size_t kRoom = TextBlock::kNumberRoom;
  TextBlock block;

  // The members lie all over the sector table: their records are asked
  // for now, to arrive while the headline and the member list are written.
  for (unsigned k = 0; k < sectorTotal; ++k)
    __builtin_prefetch(&Globals::sectors.sector(sectors_[k]));

  // Headline, with the entrance list twelve to a line when there are several.
  block.reserve(4 * kRoom + 8 * size_t(entranceTotal));
  block.number(sectorTotal - entranceTotal);
  if (Globals::bogusBubbles)
    block.put("-sector bogus bubble with ");
  else
    block.put("-sector bubble with ");
  if (entranceTotal == 1) {
    block.put("entrance at ");
    block.number(entrances_[0]);
    block.put(".\n");
  } else {
    block.number(entranceTotal);
    block.put(" entrances at:\n");
    for (unsigned i = 0; i < entranceTotal; ++i) {
      block.number(entrances_[i], 6);
      if ((i + 1) % kEntrancesPerLine == 0 || i + 1 == entranceTotal)
        block.put('\n');
    }
  }

  // Members other than entrances, ten to a line, back doors in parentheses.
  const std::vector<uint16_t> doors = sortedUnique(entrances_);
  const std::vector<uint16_t> backDoors = sortedUnique(backDoors_);
  block.reserve(2 * kRoom + 10 * size_t(sectorTotal));
  block.put("\nSectors in bubble:\n");
  unsigned written = 0;
  for (unsigned k = 1; k < sectorTotal; ++k) {
    const uint16_t s = sectors_[k];
    const bool last = k + 1 == sectorTotal;
    if (sortedHas(doors, s)) {
      if (last && written % kMembersPerLine != 0) block.put('\n');
      continue;
    }
    const bool backDoor = sortedHas(backDoors, s);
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
      fetchWarpsOf(Globals::sectors.sector(sectors_[k + kFetchAhead]));
    const QVSector& sector = Globals::sectors.sector(sectors_[k]);
    block.reserve(2 * kRoom +
                  8 * (sector.inCount() + size_t(sector.outCount())));
    block.put("Sector ");
    block.number(sectors_[k], 5);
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
      else if (sortedHas(doors, out.sector))
        marks = &kEntranceWarp;
      else if (!Globals::sectors.sector(out.sector).explored)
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

namespace {

// Pool chunks hold this many sector numbers, or one block when it is
// larger.
constexpr uint32_t kChunkLength = 1u << 20;

// Tables indexed by sector number have room for every 16-bit number.
constexpr size_t kSectorNumbers = size_t(UINT16_MAX) + 1;

}  // namespace

uint16_t* SectorPool::take(uint32_t length, Place& place) {
  if (chunks_.empty() || size_ - used_ < length) {
    size_ = std::max(kChunkLength, length);
    chunks_.emplace_back(new uint16_t[size_]);
    used_ = 0;
  }
  place = Place{uint32_t(chunks_.size() - 1), used_};
  used_ += length;
  return chunks_.back().get() + place.start;
}

uint16_t* SectorPool::extend(const Place& place, uint32_t length,
                             uint32_t more) {
  if (place.chunk + 1 != chunks_.size() || place.start + length != used_ ||
      size_ - used_ < more)
    return nullptr;
  uint16_t* end = chunks_.back().get() + used_;
  used_ += more;
  return end;
}

QVBubbleSet::QVBubbleSet(uint32_t capacity) : capacity_(capacity) {}

// Shares the block of the bubble added last when these sectors begin with
// all of its sectors and the block can grow in place; copies otherwise.
void QVBubbleSet::placeSectors(const uint16_t* sectors, uint32_t count,
                               Entry& entry) {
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
  Entry entry;
  entry.sectorCount = bubble.sectorCount();
  entry.backDoorCount = bubble.backDoorCount();
  entry.entranceCount = uint8_t(bubble.entranceCount());
  entry.entrancesListed = true;
  entry.outsideInWarp = bubble.outsideInWarp;
  placeSectors(bubble.sectors().data(), entry.sectorCount, entry);
  placeLists(bubble.entrances().data(), entry.entranceCount,
             bubble.backDoors().data(), entry.backDoorCount, entry);
  entries_.push_back(entry);
  return true;
}

bool QVBubbleSet::addGrowth(const uint16_t* sectors, uint32_t sectorCount,
                            uint32_t frontier, const uint16_t* backDoors,
                            uint32_t backDoorCount, bool outsideInWarp) {
  if (isFull()) return false;
  Entry entry;
  entry.sectorCount = sectorCount;
  entry.backDoorCount = backDoorCount;
  entry.entranceCount = uint8_t(1 + sectorCount - frontier);
  entry.entrancesListed = false;
  entry.outsideInWarp = outsideInWarp;
  placeSectors(sectors, sectorCount, entry);
  placeLists(nullptr, 0, backDoors, backDoorCount, entry);
  entries_.push_back(entry);
  return true;
}

// Stores a copy of entry `e` of set `from`, in the same form.
void QVBubbleSet::addCopy(const QVBubbleSet& from, const Entry& e) {
  const uint16_t* sectors = from.sectorsOf(e);
  const uint16_t* lists = from.listPool_.at(e.lists);
  if (e.entrancesListed) {
    Entry entry = e;
    placeSectors(sectors, e.sectorCount, entry);
    placeLists(lists, e.entranceCount, lists + e.entranceCount, e.backDoorCount,
               entry);
    entries_.push_back(entry);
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
  std::vector<uint16_t> entrances(1, sectors[0]);
  entrances.insert(entrances.end(),
                   sectors + e.sectorCount + 1 - e.entranceCount,
                   sectors + e.sectorCount);
  return QVBubble(sectors, e.sectorCount, entrances.data(), e.entranceCount,
                  lists, e.backDoorCount, e.outsideInWarp);
}

// Finds the bubbles of a set that no other bubble makes redundant, without
// comparing every pair.
//
// "B makes A redundant" (B contains A, and B comes later or A does not
// contain B in turn) is transitive, so a bubble is redundant exactly when a
// surviving bubble makes it redundant. A bubble that makes A redundant has
// at least as many sectors, no more entrances and at least as many distinct
// sectors, and comes later when it ties with A on all three; so the bubbles
// are visited in that order, and each is compared only with the survivors
// found before it: those that hold its sector held by the fewest survivors.
// A 64-bit signature of each bubble's sectors (one bit per sector hash)
// turns most of them away before any sectors are compared.
class Survivors {
 public:
  explicit Survivors(const QVBubbleSet& set);

  bool survives(uint32_t i) const { return survives_[i] != 0; }

 private:
  // The signature bit of a sector: the top six bits of a multiplicative
  // (Fibonacci) hash pick one of the 64.
  static uint64_t bitOf(uint16_t s) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B1u;  // 2^32 / phi, odd
    constexpr int kIndexShift = 32 - 6;             // 2^6 = 64 bits
    return uint64_t(1) << ((uint32_t(s) * kGoldenRatio) >> kIndexShift);
  }
  const QVBubbleSet::Entry& entry(uint32_t i) const { return set_.entries_[i]; }
  void fetchSectorStates(const QVBubbleSet::Entry& e) const;
  void freshMarker();
  uint16_t markSectors(const QVBubbleSet::Entry& e);
  void countSectors(uint32_t i);
  bool extendsPrevious(uint32_t i) const;
  std::vector<uint32_t> visitingOrder() const;
  static void sortStably(std::vector<uint32_t>& order,
                         std::vector<uint32_t>& spare,
                         const std::vector<uint32_t>& key, uint32_t range);
  // What the comparisons read of a bubble, in one place.
  struct Summary {
    uint64_t signature;
    uint32_t bubble;
    uint32_t sectorCount;
    uint32_t distinct;
    uint32_t entranceCount;
  };
  Summary summaryOf(uint32_t i) const;
  bool isMadeRedundant(const Summary& bubble, uint16_t key) const;
  bool makesRedundant(uint32_t survivor, const Summary& inner) const;
  void addSurvivor(const Summary& bubble);

  const QVBubbleSet& set_;
  std::vector<uint32_t> distinct_;  // by bubble: distinct sectors
  std::vector<uint64_t> signature_;
  std::vector<uint8_t> survives_;
  // Per sector number, together since a visit reads them for each sector
  // of its bubble: mark == marker_ for the sectors of the bubble being
  // visited; how many survivors hold the sector; the latest of them, and
  // the chain of the earlier ones in holderLinks_ (kNoHolder when none).
  struct SectorState {
    uint32_t mark = 0;
    uint32_t holderCount = 0;
    uint32_t latestHolder = 0;
    uint32_t earlierHolders = kNoHolder;
  };
  std::vector<SectorState> sector_;
  uint32_t marker_ = 0;
  // Per survivor, in the order found: its summary and its distinct sectors.
  std::vector<Summary> survivor_;
  std::vector<uint64_t> survivorStart_;
  std::vector<uint16_t> survivorSectors_;
  // The earlier survivors holding each sector, as chains of links, latest
  // first: one pool rather than a list per sector spares an allocation for
  // every sector of every survivor.
  struct HolderLink {
    uint32_t survivor;
    uint32_t next;
  };
  static constexpr uint32_t kNoHolder = UINT32_MAX;
  std::vector<HolderLink> holderLinks_;
};

Survivors::Survivors(const QVBubbleSet& set)
    : set_(set),
      distinct_(set.count()),
      signature_(set.count()),
      survives_(set.count(), 0),
      sector_(kSectorNumbers),
      survivorStart_(1, 0) {
  for (uint32_t i = 0; i < set.count(); ++i) countSectors(i);
  const std::vector<uint32_t> order = visitingOrder();
  // The order jumps all over the pool: fetch the bubbles a few visits ahead.
  constexpr size_t kAhead = 8;
  constexpr size_t kNear = kAhead / 2;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + 2 * kAhead < order.size())
      __builtin_prefetch(&entry(order[k + 2 * kAhead]));
    if (k + kAhead < order.size()) {
      const uint32_t ahead = order[k + kAhead];
      __builtin_prefetch(set_.sectorsOf(entry(ahead)));
      __builtin_prefetch(&distinct_[ahead]);
      __builtin_prefetch(&signature_[ahead]);
    }
    if (k + kNear < order.size()) fetchSectorStates(entry(order[k + kNear]));
    const uint32_t i = order[k];
    const uint16_t key = markSectors(entry(i));
    const Summary bubble = summaryOf(i);
    if (isMadeRedundant(bubble, key)) continue;
    survives_[i] = 1;
    addSurvivor(bubble);
  }
}

// Largest first, then fewest entrances, most distinct sectors, latest:
// stable counting sorts by each key, from the least important one up.
std::vector<uint32_t> Survivors::visitingOrder() const {
  const uint32_t n = set_.count();
  uint32_t mostSectors = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_)
    mostSectors = std::max(mostSectors, e.sectorCount);
  std::vector<uint32_t> order(n);
  for (uint32_t k = 0; k < n; ++k) order[k] = n - 1 - k;
  std::vector<uint32_t> spare(n);
  // Each key is gathered in bubble order first: the sorts look it up in
  // the order they have reached, all over the set.
  std::vector<uint32_t> key(n);
  for (uint32_t i = 0; i < n; ++i) key[i] = mostSectors - distinct_[i];
  sortStably(order, spare, key, mostSectors + 1);
  uint32_t i = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_) key[i++] = e.entranceCount;
  sortStably(order, spare, key, UINT8_MAX + 1);  // entrance counts are bytes
  i = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_)
    key[i++] = mostSectors - e.sectorCount;
  sortStably(order, spare, key, mostSectors + 1);
  return order;
}

// Reorders `order` by key[i], 0 to range - 1, keeping the order of equals.
void Survivors::sortStably(std::vector<uint32_t>& order,
                           std::vector<uint32_t>& spare,
                           const std::vector<uint32_t>& key, uint32_t range) {
  std::vector<uint32_t> start(size_t(range) + 1, 0);
  for (uint32_t i : order) ++start[key[i] + 1];
  for (uint32_t k = 1; k <= range; ++k) start[k] += start[k - 1];
  for (uint32_t i : order) spare[start[key[i]]++] = i;
  order.swap(spare);
}

// Starts fetching the states of the first sectors of a bubble, whose
// sector list was asked for a few visits before.
void Survivors::fetchSectorStates(const QVBubbleSet::Entry& e) const {
  constexpr uint32_t kFirstSectors = 32;  // one cache line of them
  const uint16_t* sectors = set_.sectorsOf(e);
  const uint32_t count = std::min(e.sectorCount, kFirstSectors);
  for (uint32_t k = 0; k < count; ++k) __builtin_prefetch(&sector_[sectors[k]]);
}

// A marker no sector carries yet.
void Survivors::freshMarker() {
  if (++marker_ != 0) return;
  for (SectorState& state : sector_) state.mark = 0;
  marker_ = 1;
}

// Marks the sectors of a bubble, taking back the marks of the last one,
// and returns its sector held by the fewest survivors (0 when it has no
// sectors).
uint16_t Survivors::markSectors(const QVBubbleSet::Entry& e) {
  freshMarker();
  const uint16_t* sectors = set_.sectorsOf(e);
  uint16_t key = 0;
  uint32_t fewest = UINT32_MAX;
  for (uint32_t k = 0; k < e.sectorCount; ++k) {
    SectorState& state = sector_[sectors[k]];
    state.mark = marker_;
    if (state.holderCount < fewest) {
      fewest = state.holderCount;
      key = sectors[k];
    }
  }
  return key;
}

// Counts the distinct sectors of bubble i and makes its signature. A bubble
// whose sectors extend those of the bubble before it (the candidates of one
// growth, recorded as it grows, share one block of the pool) goes on from
// that bubble's count and marks: only its further sectors are looked at.
void Survivors::countSectors(uint32_t i) {
  const QVBubbleSet::Entry& e = entry(i);
  uint32_t k = 0;
  uint32_t distinct = 0;
  uint64_t signature = 0;
  if (i > 0 && extendsPrevious(i)) {
    k = entry(i - 1).sectorCount;
    distinct = distinct_[i - 1];
    signature = signature_[i - 1];
  } else {
    freshMarker();
  }
  const uint16_t* sectors = set_.sectorsOf(e);
  for (; k < e.sectorCount; ++k) {
    if (sector_[sectors[k]].mark == marker_) continue;
    sector_[sectors[k]].mark = marker_;
    ++distinct;
    signature |= bitOf(sectors[k]);
  }
  distinct_[i] = distinct;
  signature_[i] = signature;
}

// Whether bubble i's sectors lie in the same block as those of bubble
// i - 1 and are at least as many: then they begin with all of them.
bool Survivors::extendsPrevious(uint32_t i) const {
  const QVBubbleSet::Entry& e = entry(i);
  const QVBubbleSet::Entry& before = entry(i - 1);
  return e.sectors.chunk == before.sectors.chunk &&
         e.sectors.start == before.sectors.start &&
         before.sectorCount <= e.sectorCount;
}

// Bubble i's sectors are marked. A bubble without sectors is held by none,
// so it is compared with every survivor.
Survivors::Summary Survivors::summaryOf(uint32_t i) const {
  const QVBubbleSet::Entry& e = entry(i);
  return Summary{signature_[i], i, e.sectorCount, distinct_[i],
                 e.entranceCount};
}

// Compares the bubble only with the survivors that hold `key`, one of its
// sectors: every survivor that contains it does.
bool Survivors::isMadeRedundant(const Summary& bubble, uint16_t key) const {
  if (bubble.sectorCount == 0) {
    for (uint32_t k = 0; k < survivor_.size(); ++k)
      if (makesRedundant(k, bubble)) return true;
    return false;
  }
  const SectorState& state = sector_[key];
  if (state.holderCount == 0) return false;
  if (makesRedundant(state.latestHolder, bubble)) return true;
  for (uint32_t link = state.earlierHolders; link != kNoHolder;
       link = holderLinks_[link].next)
    if (makesRedundant(holderLinks_[link].survivor, bubble)) return true;
  return false;
}

// Whether the survivor makes the bubble (whose sectors are marked)
// redundant.
bool Survivors::makesRedundant(uint32_t survivor, const Summary& inner) const {
  const Summary& outer = survivor_[survivor];
  if (outer.sectorCount < inner.sectorCount) return false;
  if (inner.entranceCount < outer.entranceCount) return false;
  if ((inner.signature & ~outer.signature) != 0) return false;
  uint32_t shared = 0;
  for (uint64_t k = survivorStart_[survivor]; k < survivorStart_[survivor + 1];
       ++k)
    if (sector_[survivorSectors_[k]].mark == marker_) ++shared;
  if (shared != inner.distinct) return false;
  // The survivor contains the bubble, which contains it in turn when they
  // have the same counts and the same distinct sectors.
  const bool mutual = inner.sectorCount == outer.sectorCount &&
                      inner.entranceCount == outer.entranceCount &&
                      inner.distinct == outer.distinct;
  return outer.bubble > inner.bubble || !mutual;
}

void Survivors::addSurvivor(const Summary& bubble) {
  const uint32_t survivor = uint32_t(survivor_.size());
  survivor_.push_back(bubble);
  const uint16_t* sectors = set_.sectorsOf(entry(bubble.bubble));
  for (uint32_t k = 0; k < bubble.sectorCount; ++k) {
    // Each distinct sector once: the marks are taken back as it is added.
    SectorState& state = sector_[sectors[k]];
    if (state.mark != marker_) continue;
    state.mark = 0;
    survivorSectors_.push_back(sectors[k]);
    if (state.holderCount++ != 0) {
      holderLinks_.push_back(
          HolderLink{state.latestHolder, state.earlierHolders});
      state.earlierHolders = uint32_t(holderLinks_.size() - 1);
    }
    state.latestHolder = survivor;
  }
  survivorStart_.push_back(survivorSectors_.size());
}

void QVBubbleSet::trimBubblesTo(QVBubbleSet& result) const {
  const Survivors survivors(*this);
  for (uint32_t i = 0; i < count(); ++i) {
    if (!survivors.survives(i)) continue;
    if (!result.isFull()) result.addCopy(*this, entries_[i]);
  }
}
