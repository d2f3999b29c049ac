// The graph of two-way warps, cut at one sector at a time.
//
// A bubble that holds a sector holds everything that sector reaches over
// two-way warps without passing the entrance, because the search always
// follows two-way warps. So when that part alone is larger than a bubble may
// be, no bubble with that sector inside can be found from that entrance.
// TwoWayCuts answers "how large is t's part once e is removed" for any e and
// t after one depth-first pass over the whole graph.
#ifndef ZARNOOK_TWOWAYCUTS_H
#define ZARNOOK_TWOWAYCUTS_H

#include <cstdint>
#include <vector>

#include "QVSector.h"

class SearchMap;

class TwoWayCuts {
 public:
  explicit TwoWayCuts(const SearchMap& map);

  // Removes sector `removed` (and puts back the one removed before).
  void cutAt(uint16_t removed);

  // The number of sectors connected to t by two-way warps (t included) in
  // the graph without the removed sector. t must not be that sector.
  uint32_t partSize(uint16_t t) const;

 private:
  struct Frame {
    uint16_t sector;
    int next;
  };
  // A subtree of the search tree that the removed sector cuts off.
  struct Split {
    uint32_t found;
    uint32_t size;
  };

  void search(uint16_t root);

  const SearchMap& map_;

  // Per sector, together so that one question reads few cache lines: the
  // order of discovery (0 = not yet found), the lowest discovery order
  // reachable from its subtree by one back edge, the size of its subtree,
  // its parent in the search tree, and the root of its tree, whose size is
  // the size of the whole tree.
  struct Node {
    uint32_t found = 0;
    uint32_t low = 0;
    uint32_t size = 1;
    uint16_t parent = 0;
    uint16_t root = 0;
  };
  std::vector<Node> nodes_;
  uint32_t counter_ = 0;
  std::vector<Frame> stack_;

  uint16_t removed_ = 0;
  Split splits_[QVSector::kMaxOutWarps];
  int splitCount_ = 0;
  uint32_t restSize_ = 0;  // of the removed sector's tree, without splits
};

#endif
