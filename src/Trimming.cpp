#include "Trimming.h"

#include <algorithm>
#include <vector>

#include "QVBubble.h"

namespace {

// Tables indexed by sector number have room for every 16-bit number.
constexpr size_t kSectorNumbers = size_t(UINT16_MAX) + 1;

}  // namespace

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
      distinct_(set.heldCount()),
      signature_(set.heldCount()),
      survives_(set.heldCount(), 0),
      sector_(kSectorNumbers),
      survivorStart_(1, 0) {
  for (uint32_t i = 0; i < set.heldCount(); ++i) countSectors(i);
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
  const uint32_t n = set_.heldCount();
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

std::vector<bool> survivingBubbles(const QVBubbleSet& set) {
  const Survivors survivors(set);
  std::vector<bool> survives(set.heldCount());
  for (uint32_t i = 0; i < set.heldCount(); ++i)
    survives[i] = survivors.survives(i);
  return survives;
}
