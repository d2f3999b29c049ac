// The graph of two-way warps, cut at one sector at a time.
//
// A bubble that holds a sector holds everything that sector reaches over
// two-way warps without passing the entrance, because the growth rule
// (GrowthRule) always follows two-way warps, and processes every member. So
// when that part alone is larger than a bubble may be, or holds a sector
// that ends a growth as soon as it is processed (an uncharted one, or one
// with a warp to an uncharted one), no bubble with that sector inside can
// be found from that entrance. TwoWayCuts answers "how large is t's part
// once e is removed, and how many of its sectors end a growth" for any e
// and t after one depth-first pass over the whole graph.
//
// With fake bubbles only (/f), a growth follows two-way warps alone, so it
// stays within the parts of its entrance's inside neighbours, and finds a
// fake bubble only where one of their sectors is entered by a one-way warp:
// TwoWayCuts can count those sectors instead.
#ifndef ZARNOOK_SEARCH_TWOWAYCUTS_H
#define ZARNOOK_SEARCH_TWOWAYCUTS_H

#include <cstdint>

#include "base/TableBlock.h"
#include "map/QVSector.h"

class SearchMap;

class TwoWayCuts {
 public:
  // Which sectors a part counts: those that end a growth as soon as it
  // processes them, or those that some sector enters by a one-way warp.
  enum class Marking { kEndsGrowth, kEnteredOneWay };

  explicit TwoWayCuts(const SearchMap& map,
                      Marking marking = Marking::kEndsGrowth);

  // Removes sector `removed` (and puts back the one removed before).
  void cutAt(uint16_t removed);

  // The sectors connected to t by two-way warps (t included) in the graph
  // without the removed sector: how many, and how many of them are marked.
  // t must not be the removed sector.
  struct Part {
    uint32_t size;
    uint32_t marked;
  };
  Part partOf(uint16_t t) const;
  // A number naming t's part: two sectors lie in the same part exactly when
  // their numbers are equal.
  uint32_t partId(uint16_t t) const;

  // Starts fetching what cutting at sector s will read, so that a caller
  // that knows which sector comes next can overlap the fetches with work.
  void fetchNeighbours(uint16_t s) const;

 private:
  struct Frame {
    uint16_t sector;
    uint8_t next;
  };
  // A subtree of the search tree that the removed sector cuts off.
  struct Split {
    uint32_t found;
    Part part;
  };

  void markEnteredOneWay();
  bool isMarked(uint16_t s) const;
  bool isEnteredOneWay(uint16_t s) const;
  void search(uint16_t root);

  const SearchMap& map_;
  const Marking marking_;

  // Per sector, together so that one question reads few cache lines: the
  // order of discovery (0 = not yet found), the lowest discovery order
  // reachable from its subtree by one back edge, the size of its subtree
  // and how many of those are marked, its parent in the search tree, and
  // the root of its tree, whose subtree is the whole tree. There are fewer
  // than 65536 sectors, so every field fits 16 bits; small nodes keep the
  // depth-first pass, which jumps all over the map, in the cache.
  struct Node {
    uint16_t found = 0;
    uint16_t low = 0;
    uint16_t size = 1;
    uint16_t marked = 0;
    uint16_t parent = 0;
    uint16_t root = 0;

    Part subtree() const { return Part{size, marked}; }
  };
  // The split that holds a sector of the removed sector's tree, or -1 when
  // it lies in the rest of that tree.
  int splitOf(const Node& part) const;
  // The nodes, one for each sector and one unused, and room for the
  // search's stack (written before it is read).
  Node* nodes_;
  Frame* frames_;
  TableBlock tables_;  // holds both
  uint16_t counter_ = 0;

  uint16_t removed_ = 0;
  Split splits_[QVSector::kMaxOutWarps];
  int splitCount_ = 0;
  Part rest_ = {0, 0};  // of the removed sector's tree, without splits
};

#endif
