#include "search/Trimming.h"

#include <algorithm>
#include <vector>

#include "base/PhaseProgress.h"
#include "base/Table.h"
#include "search/QVBubble.h"

namespace {

// Tables indexed by sector number have room for every 16-bit number.
constexpr size_t kSectorNumbers = size_t(UINT16_MAX) + 1;

// For each sector, the survivors that hold it, in the order they were
// added, with the entrance count of each beside it: a walk through them
// reads one cache line after another and turns most of them away without
// looking elsewhere. Each sector's holders are kept in a chain of nodes
// that fill up one after the other, each linked to the one before; the
// nodes of all sectors come from one pool in large chunks, so the index
// costs little more than five bytes a holder.
class HolderIndex {
 public:
  static constexpr uint32_t kNodeHolders = 12;  // one 64-byte line a node

  struct Node {
    uint32_t survivor[kNodeHolders];
    uint8_t entrances[kNodeHolders];
    uint32_t older;  // the node before, in the same chain
  };

  HolderIndex()
      : counts_(kSectorNumbers, TableStart::kZeroed),
        chains_(kSectorNumbers, TableStart::kZeroed) {}

  uint32_t holderCount(uint16_t s) const { return counts_[s]; }

  void add(uint16_t s, uint32_t survivor, uint8_t entrances) {
    Chain& chain = chains_[s];
    const uint32_t count = ++counts_[s];
    const uint32_t slot = (count - 1) % kNodeHolders;
    if (slot == 0) {
      const uint32_t node = newNode();
      at(node) = Node{};  // no holder of the node is left unset
      at(node).older = chain.last;
      if (count == 1) chain.first = node;
      chain.last = node;
    }
    Node& node = at(chain.last);
    node.survivor[slot] = survivor;
    node.entrances[slot] = entrances;
  }

  // Calls visit(survivor) for each holder of sector s, newest first, with
  // at most `entrances` entrances and a number below `below`, until it
  // returns true; returns whether it did. The entrance counts of a node
  // are compared all at once, without a branch per holder: most holders
  // have too many.
  template <typename Visit>
  bool anyHolder(uint16_t s, uint8_t entrances, uint32_t below,
                 Visit visit) const {
    const Chain& chain = chains_[s];
    if (counts_[s] == 0) return false;
    uint32_t here = (counts_[s] - 1) % kNodeHolders + 1;  // in the last node
    for (uint32_t node = chain.last;; node = at(node).older) {
      const Node& holders = at(node);
      uint32_t fits = 0;  // bit k: holder k has few enough entrances
      for (uint32_t k = 0; k < kNodeHolders; ++k)
        fits |= uint32_t(holders.entrances[k] <= entrances) << k;
      fits &= (1u << here) - 1;
      while (fits != 0) {
        const uint32_t k = 31 - uint32_t(__builtin_clz(fits));
        fits ^= 1u << k;
        if (holders.survivor[k] < below && visit(holders.survivor[k]))
          return true;
      }
      if (node == chain.first) return false;
      here = kNodeHolders;
    }
  }

 private:
  struct Chain {
    uint32_t first;
    uint32_t last;
  };
  static constexpr uint32_t kChunkBits = 16;
  static constexpr uint32_t kChunkNodes = 1u << kChunkBits;

  Node& at(uint32_t node) {
    return chunks_[node >> kChunkBits][node & (kChunkNodes - 1)];
  }
  const Node& at(uint32_t node) const {
    return chunks_[node >> kChunkBits][node & (kChunkNodes - 1)];
  }
  uint32_t newNode() {
    if (used_ % kChunkNodes == 0)
      chunks_.emplace_back(kChunkNodes, TableStart::kUnset);
    return used_++;
  }

  // The holder counts apart from the chains: the count of every sector of
  // each bubble visited is read, to choose the one to walk.
  Table<uint32_t> counts_;
  Table<Chain> chains_;
  std::vector<Table<Node>> chunks_;
  uint32_t used_ = 0;
};

}  // namespace

// Finds the bubbles of a set that no other bubble makes redundant, without
// comparing every pair.
//
// "B makes A redundant" (B contains A, and B comes later or A does not
// contain B in turn) is transitive, so a bubble is redundant exactly when a
// surviving bubble makes it redundant. A bubble that makes A redundant has
// at least as many distinct sectors, at least as many sectors and no more
// entrances, and comes later when it ties with A on all three; so the
// bubbles are visited in that order, and each is compared only with
// survivors found before it that can contain it:
// - those with the same distinct sectors, found by a hash of the set;
// - those with more distinct sectors and no more entrances that hold its
//   sector held by the fewest survivors, newest first: a bubble is most
//   often made redundant by one found shortly before it, one of the
//   smallest bubbles around it, at the far end from the largest.
// A survivor that holds more than half of all the sectors in the set is
// kept as the list of the sectors it lacks, and compared with every bubble
// with fewer sectors: it holds one exactly when the bubble has none of
// them. A 64-bit signature of each bubble's sectors (one bit per sector
// hash) and the lowest and highest of them turn most survivors away before
// any sectors are compared.
class Survivors {
 public:
  Survivors(const QVBubbleSet& set, PhaseProgress* progress);

  bool survives(uint32_t i) const { return survives_[i] != 0; }

 private:
  // The signature bit of a sector: the top six bits of a multiplicative
  // (Fibonacci) hash pick one of the 64.
  static uint64_t bitOf(uint16_t s) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B1u;  // 2^32 / phi, odd
    constexpr int kIndexShift = 32 - 6;             // 2^6 = 64 bits
    return uint64_t(1) << ((uint32_t(s) * kGoldenRatio) >> kIndexShift);
  }
  // A sector's share of the hash of a set: the sum over its sectors, so
  // that the order of the sectors does not matter.
  static uint64_t hashOf(uint16_t s) {
    uint64_t h = (uint64_t(s) + 1) * 0x9E3779B97F4A7C15u;  // 2^64 / phi
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 29);
  }
  const QVBubbleSet::Entry& entry(uint32_t i) const { return set_.entries_[i]; }
  void fetchMarks(const QVBubbleSet::Entry& e) const;
  void freshMarker();
  bool isMarked(uint16_t s) const { return mark_[s] == marker_; }
  void countSectors(uint32_t i);
  bool extendsPrevious(uint32_t i) const;
  LargeVector<uint32_t> visitingOrder() const;
  static void sortStably(LargeVector<uint32_t>& order,
                         LargeVector<uint32_t>& spare,
                         const LargeVector<uint32_t>& key, uint32_t range);
  // What the comparisons read of a bubble, in one place.
  struct Summary {
    uint64_t signature;
    uint64_t setHash;
    uint32_t bubble;
    uint32_t sectorCount;
    uint32_t distinct;
    uint16_t lowest;
    uint16_t highest;
    uint8_t entranceCount;
    bool listsLacking;  // a survivor listed by the sectors it lacks
  };
  Summary visit(uint32_t i, uint16_t& key);
  bool isMadeRedundant(const Summary& bubble, uint16_t key) const;
  bool equalSetMakesRedundant(const Summary& bubble) const;
  bool makesRedundant(uint32_t survivor, const Summary& inner) const;
  bool holdsMarked(uint32_t survivor, uint32_t marked) const;
  void addSurvivor(Summary bubble);
  void listHeld(uint32_t survivor);
  void listLacking();
  struct HashSlot {
    uint64_t setHash;
    uint32_t survivor;
  };
  void addToHashTable(uint32_t survivor);
  void placeInHashTable(const HashSlot& slot);

  const QVBubbleSet& set_;
  LargeVector<uint32_t> distinct_;  // by bubble: distinct sectors
  LargeVector<uint64_t> signature_;
  LargeVector<uint8_t> survives_;
  uint32_t highest_ = 0;  // the highest sector number of the set
  // Per sector number: mark_[s] == marker_ for the sectors of the bubble
  // being visited.
  Table<uint32_t> mark_;
  uint32_t marker_ = 0;
  // Per survivor, in the order found: its summary, and where its sector
  // list begins: the sectors it lacks, or its distinct sectors when it has
  // repeats (otherwise its own list in the set serves).
  LargeVector<Summary> survivor_;
  LargeVector<uint64_t> survivorStart_;
  LargeVector<uint16_t> survivorSectors_;
  // The survivors with more distinct sectors than the bubble being
  // visited are those numbered below this.
  uint32_t largerSurvivors_ = 0;
  uint32_t visitedDistinct_ = UINT32_MAX;
  // The survivors listed by the sectors they lack, in the order found; the
  // others by each sector they hold.
  std::vector<uint32_t> lackingSurvivors_;
  HolderIndex holders_;
  // The survivors by the hash of their set, open addressing with linear
  // probing, at most half full; kEmptySlot marks an empty slot.
  static constexpr uint32_t kEmptySlot = UINT32_MAX;
  LargeVector<HashSlot> hashTable_;
};

Survivors::Survivors(const QVBubbleSet& set, PhaseProgress* progress)
    : set_(set),
      distinct_(set.heldCount()),
      signature_(set.heldCount()),
      survives_(set.heldCount(), 0),
      mark_(kSectorNumbers, TableStart::kZeroed),
      survivorStart_(1, 0),
      hashTable_(16, HashSlot{0, kEmptySlot}) {
  for (uint32_t i = 0; i < set.heldCount(); ++i) countSectors(i);
  const LargeVector<uint32_t> order = visitingOrder();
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
    if (k + kNear < order.size()) fetchMarks(entry(order[k + kNear]));
    if (progress != nullptr) progress->update(k);
    const uint32_t i = order[k];
    if (distinct_[i] != visitedDistinct_) {
      visitedDistinct_ = distinct_[i];
      largerSurvivors_ = uint32_t(survivor_.size());
    }
    uint16_t key = 0;
    const Summary bubble = visit(i, key);
    if (isMadeRedundant(bubble, key)) continue;
    survives_[i] = 1;
    addSurvivor(bubble);
  }
}

// Most distinct sectors first, then most sectors, fewest entrances, latest:
// stable counting sorts by each key, from the least important one up.
LargeVector<uint32_t> Survivors::visitingOrder() const {
  const uint32_t n = set_.heldCount();
  uint32_t mostSectors = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_)
    mostSectors = std::max(mostSectors, e.sectorCount);
  LargeVector<uint32_t> order(n);
  for (uint32_t k = 0; k < n; ++k) order[k] = n - 1 - k;
  LargeVector<uint32_t> spare(n);
  // Each key is gathered in bubble order first: the sorts look it up in
  // the order they have reached, all over the set.
  LargeVector<uint32_t> key(n);
  uint32_t i = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_) key[i++] = e.entranceCount;
  sortStably(order, spare, key, UINT8_MAX + 1);  // entrance counts are bytes
  i = 0;
  for (const QVBubbleSet::Entry& e : set_.entries_)
    key[i++] = mostSectors - e.sectorCount;
  sortStably(order, spare, key, mostSectors + 1);
  for (i = 0; i < n; ++i) key[i] = mostSectors - distinct_[i];
  sortStably(order, spare, key, mostSectors + 1);
  return order;
}

// Reorders `order` by key[i], 0 to range - 1, keeping the order of equals.
void Survivors::sortStably(LargeVector<uint32_t>& order,
                           LargeVector<uint32_t>& spare,
                           const LargeVector<uint32_t>& key, uint32_t range) {
  std::vector<uint32_t> start(size_t(range) + 1, 0);
  for (uint32_t i : order) ++start[key[i] + 1];
  for (uint32_t k = 1; k <= range; ++k) start[k] += start[k - 1];
  for (uint32_t i : order) spare[start[key[i]]++] = i;
  order.swap(spare);
}

// Starts fetching the marks of the first sectors of a bubble, whose sector
// list was asked for a few visits before.
void Survivors::fetchMarks(const QVBubbleSet::Entry& e) const {
  constexpr uint32_t kFirstSectors = 32;  // one cache line of them
  const uint16_t* sectors = set_.sectorsOf(e);
  const uint32_t count = std::min(e.sectorCount, kFirstSectors);
  for (uint32_t k = 0; k < count; ++k) __builtin_prefetch(&mark_[sectors[k]]);
}

// A marker no sector carries yet.
void Survivors::freshMarker() {
  if (++marker_ != 0) return;
  mark_.clear();
  marker_ = 1;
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
    if (isMarked(sectors[k])) continue;
    mark_[sectors[k]] = marker_;
    ++distinct;
    signature |= bitOf(sectors[k]);
    highest_ = std::max(highest_, uint32_t(sectors[k]));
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

// Marks the sectors of bubble i, taking back the marks of the last one, and
// sums it up; `key` becomes its sector held by the fewest survivors listed
// by their sectors (0 when it has no sectors).
Survivors::Summary Survivors::visit(uint32_t i, uint16_t& key) {
  const QVBubbleSet::Entry& e = entry(i);
  freshMarker();
  const uint16_t* sectors = set_.sectorsOf(e);
  Summary bubble{signature_[i], 0,      i,      e.sectorCount, distinct_[i],
                 UINT16_MAX,    0,      e.entranceCount, false};
  uint32_t fewest = UINT32_MAX;
  for (uint32_t k = 0; k < e.sectorCount; ++k) {
    const uint16_t s = sectors[k];
    if (isMarked(s)) continue;
    mark_[s] = marker_;
    bubble.setHash += hashOf(s);
    bubble.lowest = std::min(bubble.lowest, s);
    bubble.highest = std::max(bubble.highest, s);
    const uint32_t held = holders_.holderCount(s);
    if (held < fewest) {
      fewest = held;
      key = s;
    }
  }
  return bubble;
}

// The bubble's sectors are marked.
bool Survivors::isMadeRedundant(const Summary& bubble, uint16_t key) const {
  if (equalSetMakesRedundant(bubble)) return true;
  for (uint32_t survivor : lackingSurvivors_) {
    if (survivor >= largerSurvivors_) break;
    if (makesRedundant(survivor, bubble)) return true;
  }
  if (bubble.sectorCount == 0) {
    // Held by no sector: every larger survivor holds it.
    for (uint32_t k = 0; k < largerSurvivors_; ++k)
      if (makesRedundant(k, bubble)) return true;
    return false;
  }
  return holders_.anyHolder(
      key, bubble.entranceCount, largerSurvivors_,
      [&](uint32_t survivor) { return makesRedundant(survivor, bubble); });
}

// Compares the bubble with the survivors whose sectors have the same hash.
bool Survivors::equalSetMakesRedundant(const Summary& bubble) const {
  const size_t mask = hashTable_.size() - 1;
  for (size_t slot = size_t(bubble.setHash) & mask;
       hashTable_[slot].survivor != kEmptySlot; slot = (slot + 1) & mask) {
    const HashSlot& at = hashTable_[slot];
    if (at.setHash == bubble.setHash &&
        survivor_[at.survivor].distinct == bubble.distinct &&
        makesRedundant(at.survivor, bubble))
      return true;
  }
  return false;
}

// Whether the survivor makes the bubble (whose sectors are marked)
// redundant.
bool Survivors::makesRedundant(uint32_t survivor, const Summary& inner) const {
  const Summary& outer = survivor_[survivor];
  if (outer.sectorCount < inner.sectorCount) return false;
  if (inner.entranceCount < outer.entranceCount) return false;
  if ((inner.signature & ~outer.signature) != 0) return false;
  if (inner.sectorCount != 0 &&
      (outer.lowest > inner.lowest || outer.highest < inner.highest))
    return false;
  if (!holdsMarked(survivor, inner.distinct)) return false;
  // The survivor contains the bubble, which contains it in turn when they
  // have the same counts and the same distinct sectors.
  const bool mutual = inner.sectorCount == outer.sectorCount &&
                      inner.entranceCount == outer.entranceCount &&
                      inner.distinct == outer.distinct;
  return outer.bubble > inner.bubble || !mutual;
}

// Whether the survivor holds all `marked` marked sectors.
bool Survivors::holdsMarked(uint32_t survivor, uint32_t marked) const {
  const Summary& outer = survivor_[survivor];
  const uint16_t* listed = survivorSectors_.data() + survivorStart_[survivor];
  const uint16_t* end = survivorSectors_.data() + survivorStart_[survivor + 1];
  if (outer.listsLacking) {
    for (; listed != end; ++listed)
      if (isMarked(*listed)) return false;
    return true;
  }
  if (outer.sectorCount == outer.distinct) {
    listed = set_.sectorsOf(entry(outer.bubble));
    end = listed + outer.sectorCount;
  }
  // Gives up as soon as more of its sectors are unmarked than it has
  // beyond the marked ones.
  uint32_t misses = outer.distinct - marked;
  for (; listed != end; ++listed)
    if (!isMarked(*listed) && misses-- == 0) return false;
  return true;
}

// The bubble's sectors are marked.
void Survivors::addSurvivor(Summary bubble) {
  const uint32_t survivor = uint32_t(survivor_.size());
  bubble.listsLacking = 2 * uint64_t(bubble.distinct) > highest_ + 1;
  survivor_.push_back(bubble);
  if (bubble.listsLacking) {
    listLacking();
    lackingSurvivors_.push_back(survivor);
  } else {
    listHeld(survivor);
  }
  survivorStart_.push_back(survivorSectors_.size());
  addToHashTable(survivor);
}

// Adds the survivor to the holders of each of its sectors, and lists them
// when it has repeats.
void Survivors::listHeld(uint32_t survivor) {
  const Summary& bubble = survivor_[survivor];
  const bool repeats = bubble.sectorCount != bubble.distinct;
  const uint16_t* sectors = set_.sectorsOf(entry(bubble.bubble));
  for (uint32_t k = 0; k < bubble.sectorCount; ++k) {
    // Each distinct sector once: the marks are taken back as it is added.
    if (!isMarked(sectors[k])) continue;
    mark_[sectors[k]] = 0;
    if (repeats) survivorSectors_.push_back(sectors[k]);
    holders_.add(sectors[k], survivor, bubble.entranceCount);
  }
}

// Lists the sectors of the set that the survivor, whose sectors are
// marked, lacks.
void Survivors::listLacking() {
  for (uint32_t s = 0; s <= highest_; ++s)
    if (!isMarked(uint16_t(s))) survivorSectors_.push_back(uint16_t(s));
}

void Survivors::addToHashTable(uint32_t survivor) {
  if (2 * (size_t(survivor) + 1) > hashTable_.size()) {
    LargeVector<HashSlot> old(2 * hashTable_.size(), HashSlot{0, kEmptySlot});
    old.swap(hashTable_);
    for (const HashSlot& at : old)
      if (at.survivor != kEmptySlot) placeInHashTable(at);
  }
  placeInHashTable(HashSlot{survivor_[survivor].setHash, survivor});
}

void Survivors::placeInHashTable(const HashSlot& slot) {
  const size_t mask = hashTable_.size() - 1;
  size_t at = size_t(slot.setHash) & mask;
  while (hashTable_[at].survivor != kEmptySlot) at = (at + 1) & mask;
  hashTable_[at] = slot;
}

std::vector<bool> survivingBubbles(const QVBubbleSet& set,
                                   PhaseProgress* progress) {
  const Survivors survivors(set, progress);
  std::vector<bool> survives(set.heldCount());
  for (uint32_t i = 0; i < set.heldCount(); ++i)
    survives[i] = survivors.survives(i);
  return survives;
}

void QVBubbleSet::trimBubblesTo(QVBubbleSet& result,
                                PhaseProgress* progress) const {
  const std::vector<bool> survives = survivingBubbles(*this, progress);
  for (uint32_t i = 0; i < heldCount(); ++i) {
    if (!survives[i]) continue;
    if (!result.isFull()) result.addCopy(*this, entries_[i]);
  }
}
