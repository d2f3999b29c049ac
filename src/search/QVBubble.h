// A bubble: sectors that the rest of the universe reaches only through the
// bubble's entrances. QVBubbleSet holds the bubbles a search finds, and
// trims them down to the ones worth reporting. Trimming (trimBubblesTo) is
// defined in the Trimming unit and the report block (writeTo) in the
// report's unit.
#ifndef ZARNOOK_SEARCH_QVBUBBLE_H
#define ZARNOOK_SEARCH_QVBUBBLE_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/Table.h"

class PhaseProgress;
class QVSectorArray;

// Sectors are kept in the order the search added them; entry 0 is the
// primary entrance, from which the bubble was grown, and any further
// entrances are members too. Back doors are members with a one-way warp out,
// listed once per such warp.
//
// A bubble holds at most a given number of sectors and of entrances; the add
// operations refuse more by returning false. The run's limits are
// maxSectors + maxEntrances sectors and maxEntrances entrances, which the
// named entry points addSector(s) and addEntrance(s) read. Its lists
// are always exact-size: the search grows its working bubble in storage of
// its own, allocated once at full size, and only stores finished bubbles.
class QVBubble {
 public:
  // An empty bubble.
  QVBubble();
  // A bubble seeded with its primary entrance: one sector, one entrance.
  explicit QVBubble(uint16_t entrance);
  // A bubble with exactly these lists.
  QVBubble(const uint16_t* sectors, uint32_t sectorCount,
           const uint16_t* entrances, uint32_t entranceCount,
           const uint16_t* backDoors, uint32_t backDoorCount,
           bool outsideInWarp);
  QVBubble(const QVBubble& other);
  QVBubble& operator=(const QVBubble& other);
  QVBubble(QVBubble&&) noexcept = default;
  QVBubble& operator=(QVBubble&&) noexcept = default;

  // Appends a sector; false when the bubble already holds `capacity`.
  bool addSector(uint16_t s, uint32_t capacity);
  // Appends an entrance; 0 is ignored (true). False when the entrance list
  // already holds `limit`.
  bool addEntrance(uint16_t s, uint32_t limit);
  // The same within the run's limits.
  bool addSector(uint16_t s);
  bool addEntrance(uint16_t s);
  // Records a back door; never refused.
  void addBackDoor(uint16_t s);

  bool hasSector(uint16_t s) const;
  bool hasEntrance(uint16_t s) const;
  bool isBackDoor(uint16_t s) const;

  // Same counts, same outside-in-warp flag, same sectors in the same order.
  bool operator==(const QVBubble& other) const;

  // This bubble has at least as many sectors as `other`, holds every sector
  // of it, and has no more entrances than it.
  bool containsBubble(const QVBubble& other) const;

  // A fake bubble: some sector outside it warps one way into a member that
  // is neither the primary entrance nor another entrance. Only bubbles
  // grown with the outside-in-warp flag set can be fake. isBogus() asks
  // this of the run's sector table.
  bool isBogus() const;
  bool isBogusIn(const QVSectorArray& table) const;

  // Writes the report block of this bubble (see ReportBlock.h); ends the
  // run with FileError(202) if the report stream has failed.
  void writeTo(std::FILE* report) const;

  uint32_t sectorCount() const { return uint32_t(sectors_.size()); }
  uint32_t entranceCount() const { return uint32_t(entrances_.size()); }
  uint32_t backDoorCount() const { return uint32_t(backDoors_.size()); }
  const std::vector<uint16_t>& sectors() const { return sectors_; }
  const std::vector<uint16_t>& entrances() const { return entrances_; }
  const std::vector<uint16_t>& backDoors() const { return backDoors_; }

  bool outsideInWarp = false;

 private:
  std::vector<uint16_t> sectors_;
  std::vector<uint16_t> entrances_;
  std::vector<uint16_t> backDoors_;
};

// Sector numbers kept in large chunks, handed out in blocks.
class SectorPool {
 public:
  // Where a block lies.
  struct Place {
    uint32_t chunk;
    uint32_t start;
  };

  // Room for `length` numbers after everything handed out so far.
  uint16_t* take(uint32_t length, Place& place);
  // Lengthens the block at `place`, now `length` long, by `more`: possible
  // only when it is the last block handed out and its chunk has room.
  uint16_t* extend(const Place& place, uint32_t length, uint32_t more);
  // Takes back the block at `place`, `length` long, when it is the last
  // one handed out; otherwise keeps it.
  void giveBack(const Place& place, uint32_t length);
  const uint16_t* at(const Place& place) const {
    return chunks_[place.chunk].data() + place.start;
  }

 private:
  std::vector<Table<uint16_t>> chunks_;
  uint32_t used_ = 0;  // numbers handed out of the last chunk
  uint32_t size_ = 0;  // numbers in the last chunk
};

// A sorted copy of a sector list without repeats, and a lookup in one: the
// bubble and its report test membership in large bubbles this way.
std::vector<uint16_t> sortedUnique(const std::vector<uint16_t>& list);
bool sortedHas(const std::vector<uint16_t>& sorted, uint16_t s);

// A list of bubbles in the order they were added, holding at most a fixed
// number of them. The lists of every bubble held are packed into pools of
// sector numbers, so that a set of millions of small bubbles costs little
// more than their sector numbers; and a bubble found by the search whose
// sectors begin with all the sectors of the bubble added just before it
// (as the candidates of one growth do) shares them instead of copying.
//
// A set that is only to be trimmed can forget, as it goes, every bubble
// that a bubble added later makes redundant by sharing all its sectors and
// having no more entrances: the candidates of one growth, each overtaken by
// the next or by the bubble the growth ends in. What trimming keeps is the
// same, and a search that records hundreds of millions of candidates holds
// only a few of them.
class QVBubbleSet {
 public:
  enum class Keeping {
    every,         // every bubble added stays held
    worthTrimming  // bubbles overtaken as above are forgotten
  };

  explicit QVBubbleSet(uint32_t capacity, Keeping keeping = Keeping::every);

  // Stores a copy of the bubble; false (and nothing stored) when full.
  bool add(const QVBubble& bubble);
  // Stores the bubble with these sectors and back doors whose entrances are
  // sectors[0] and the sectors from index `frontier` on; false (and nothing
  // stored) when full.
  bool addGrowth(const uint16_t* sectors, uint32_t sectorCount,
                 uint32_t frontier, const uint16_t* backDoors,
                 uint32_t backDoorCount, bool outsideInWarp);
  // The same for a bubble that a growth with several entrances finds on
  // its way. A set that forgets holds it back until the growth ends
  // (endGrowth, or any other bubble added), and then holds only the
  // growth's bubbles that no later one of it overtakes, in order: one
  // copy of the growth's sectors instead of one for each. Within a growth
  // each call's sectors and back doors begin with those of the call before,
  // and both lists stay in place until it ends.
  bool addCandidate(const uint16_t* sectors, uint32_t sectorCount,
                    uint32_t frontier, const uint16_t* backDoors,
                    uint32_t backDoorCount, bool outsideInWarp);
  void endGrowth() {
    if (!candidates_.empty()) storeCandidates();
  }
  bool isFull() const { return added_ >= capacity_; }

  // How many bubbles were added, forgotten ones included.
  uint32_t count() const { return added_; }
  // How many are held: all of them unless some were forgotten.
  uint32_t heldCount() const { return uint32_t(entries_.size()); }
  // A copy of held bubble i, 0 to heldCount() - 1, in the order added.
  QVBubble operator[](uint32_t i) const;

  // Copies into `result`, in order, every bubble that no other bubble of
  // this set makes redundant. Bubble A is redundant when another bubble B
  // equals or contains it and either B comes later or A does not contain B
  // in turn; so of equal or mutually containing bubbles only the last
  // survives (see Trimming.h). Copies that do not fit in `result` are
  // dropped silently. Shows on `progress` (when given) how many of the
  // bubbles held have been judged, of heldCount().
  void trimBubblesTo(QVBubbleSet& result,
                     PhaseProgress* progress = nullptr) const;

 private:
  friend class Survivors;

  // Where a bubble's lists lie. Its sectors are a block of the sector
  // pool (or the start of one). Its entrances are either listed in the
  // list pool, followed by its back doors, or they are its first sector
  // and its last entranceCount - 1 sectors, and the list pool holds only
  // its back doors.
  struct Entry {
    SectorPool::Place sectors;
    SectorPool::Place lists;
    uint32_t sectorCount;
    uint32_t backDoorCount;
    uint8_t entranceCount;
    bool entrancesListed;
    bool outsideInWarp;
  };

  const uint16_t* sectorsOf(const Entry& e) const {
    return sectorPool_.at(e.sectors);
  }
  void placeSectors(const uint16_t* sectors, uint32_t count, Entry& entry);
  void placeLists(const uint16_t* entrances, uint32_t entranceCount,
                  const uint16_t* backDoors, uint32_t backDoorCount,
                  Entry& entry);
  void addCopy(const QVBubbleSet& from, const Entry& e);
  void forgetOvertaken(const Entry& entry);
  void hold(const Entry& entry);
  void storeCandidates();
  void storeGrowth(const uint16_t* sectors, uint32_t sectorCount,
                   uint32_t frontier, const uint16_t* backDoors,
                   uint32_t backDoorCount, bool outsideInWarp);

  uint32_t capacity_;
  Keeping keeping_;
  uint32_t added_ = 0;
  LargeVector<Entry> entries_;
  SectorPool sectorPool_;
  SectorPool listPool_;

  // The growth whose candidates are held back: its lists, and each
  // candidate's counts.
  struct Candidate {
    uint32_t sectorCount, frontier, backDoorCount;
    bool outsideInWarp, kept;
  };
  const uint16_t* growthSectors_ = nullptr;
  const uint16_t* growthDoors_ = nullptr;
  std::vector<Candidate> candidates_;
};

// Called for every bubble on the way of a large search (tens of millions):
// inline, so that holding one back costs a few stores.
inline bool QVBubbleSet::addCandidate(const uint16_t* sectors,
                                      uint32_t sectorCount, uint32_t frontier,
                                      const uint16_t* backDoors,
                                      uint32_t backDoorCount,
                                      bool outsideInWarp) {
  if (keeping_ != Keeping::worthTrimming)
    return addGrowth(sectors, sectorCount, frontier, backDoors, backDoorCount,
                     outsideInWarp);
  if (isFull()) return false;
  ++added_;
  growthSectors_ = sectors;
  growthDoors_ = backDoors;
  candidates_.push_back(
      Candidate{sectorCount, frontier, backDoorCount, outsideInWarp, false});
  return true;
}

#endif
