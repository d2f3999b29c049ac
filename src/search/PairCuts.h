// The graph of two-way warps, cut at two sectors at a time.
//
// With two entrances, a growth records a bubble only while its queue of
// members still to process holds at most one sector q: the members
// processed by then are reached from outside only through the entrance e
// and q. Its first member is always among them, and so is everything
// joined to it by two-way warps without passing e or q (GrowthRule). So
// when the first member and an outside neighbour of e stay joined by
// two-way warps whichever two other sectors are removed, the attempt
// records nothing. PairCuts answers that for the neighbours of any e after
// a few passes over the map.
//
// Two neighbours of one sector v: every two-way warp gets a 64-bit label
// such that the labels of the warps around any set of sectors XOR to zero
// (random numbers on the warps outside a spanning forest; each warp of the
// forest the XOR of those whose cycle through the forest passes it). The
// labels of a set of warps that is not all around some sectors XOR to
// zero only by chance. Without v and q, each part of what is left is
// reached by some of v's warps A and some of q's warps B, so label(A) =
// label(B). Two neighbours of v can therefore be split only by an A
// holding one and not the other whose label is zero or that of a set of
// another sector's warps: a table of every such label of every sector
// tells. A chance match only makes the search grow an attempt it could
// have skipped; a split is never missed.
//
// Any two sectors: call v solid when no two of its neighbours can be split
// so. Two sectors joined by a path of two-way warps whose inner sectors
// are all solid stay joined whichever two others are removed: where the
// path passes a removed solid sector, its neighbours on the path are still
// joined around it (and where it passes both, being solid, they cannot be
// the only link between the parts on either side). So sectors next to one
// component of solid sectors (or in it) stay joined.
#ifndef ZARNOOK_SEARCH_PAIRCUTS_H
#define ZARNOOK_SEARCH_PAIRCUTS_H

#include <cstdint>

#include "base/Table.h"
#include "base/TableBlock.h"
#include "map/QVSector.h"

class SearchMap;

class PairCuts {
 public:
  explicit PairCuts(const SearchMap& map);

  // Whether the map has a two-way warp, without which nothing is joined.
  static bool canJoin(const SearchMap& map);

  // For each out-warp k of sector e, the out-warps j (as bits) whose
  // targets stay joined to out[k]'s by two-way warps in the map without e
  // and any one sector other than the two. Certain when set; a warp back
  // to e itself is joined to none.
  void joinedAt(uint16_t e, uint8_t joined[QVSector::kMaxOutWarps]) const;

 private:
  // The two-way warps of sector v (at most six): their labels, and where
  // each lies among v's out-warps.
  struct Warps {
    int count = 0;
    uint64_t labels[QVSector::kMaxOutWarps];
    uint8_t outIndex[QVSector::kMaxOutWarps];
  };
  // The labels of the sets of v's warps that leave out its last one (a set
  // and the rest have the same label): entry m for the set of mask m, for
  // m from 1 below 2^(count - 1).
  using SetLabels = uint64_t[1u << (QVSector::kMaxOutWarps - 1)];
  // What is kept of each sector: which of its out-warps' targets stay
  // joined (as joinedAt), and the component of solid sectors it lies in or
  // next to: 0 for none, kSeveral for more than one.
  struct Sector {
    uint8_t joined[QVSector::kMaxOutWarps];
    uint32_t component;
  };
  static constexpr uint32_t kSeveral = ~uint32_t(0);

  void spanForest();
  void labelForest();
  void fillTable();
  void findJoined();
  void findComponents();
  void nameComponentsNear();
  Warps warpsOf(uint16_t v) const;
  static int setLabels(const Warps& warps, SetLabels labels);
  uint64_t label(uint16_t v, uint16_t w) const;
  void insert(uint64_t label, uint16_t owner);
  bool holders(uint64_t label, uint16_t owners[2]) const;
  bool isSolid(uint16_t v) const;
  int componentsNear(uint16_t v, uint32_t components[]) const;
  bool shareComponent(uint16_t u, uint16_t v) const;

  const SearchMap& map_;
  // The spanning forest, by sector: the sector it was reached from (itself
  // for a root), the order it was reached in, and the XOR of the random
  // labels of the warps between its subtree and the rest, which is the
  // label of the warp to its parent.
  uint16_t* parent_;
  uint16_t* order_;
  uint64_t* subtree_;
  // Open addressing by the labels' low bits (a slot of 0 is empty).
  Table<uint64_t> slots_;
  uint64_t slotMask_ = 0;
  Sector* sectors_;
  uint32_t* solidComponent_;  // by sector; 0 for one not solid
  TableBlock tables_;  // every table by sector above, all started zero
};

#endif
