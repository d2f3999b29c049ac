#ifndef ZARNOOK_SEARCH_SEARCHMAP_H
#define ZARNOOK_SEARCH_SEARCHMAP_H

#include <cstdint>
#include <vector>

#include "base/Table.h"
#include "map/QVSector.h"

// What the growth reads of each sector, copied into one compact table so
// that a sector's warps, flags and in-warps share a cache line: the growth
// jumps between unrelated sectors all the time. A sector with few in-warps
// keeps their sources in its node; one with more keeps them all in a
// separate list. Whether a warp's target is uncharted is kept with the warp,
// so that testing it does not touch the target; /a decides which sectors
// are uncharted.
class SearchMap {
 public:
  static constexpr int kNearInWarps = 5;

  // 32 bytes, aligned: two nodes to a cache line, none split between two.
  struct alignas(32) Node {
    uint16_t out[QVSector::kMaxOutWarps];
    uint16_t inCount;
    uint8_t outCount;
    uint8_t oneWayMask;  // bit k set: out[k] has no return warp
    // Bit k set: out[k] ends a growth that reaches it.
    uint8_t unchartedOutMask;
    bool unchartedMember;  // ends a growth when processed as a member
    // The in-warp sources when there are at most kNearInWarps, else where
    // they begin in the list of far sources.
    uint16_t nearIn[kNearInWarps];
    uint32_t farStart;
  };

  // With avoidUnexplored (/a) every unexplored sector is uncharted;
  // otherwise only sectors of which nothing is known.
  SearchMap(const QVSectorArray& map, bool avoidUnexplored);

  uint16_t count() const { return count_; }
  const Node& node(uint16_t s) const { return nodes_[s]; }
  // The sources of the node's in-warps, in list order (inCount of them).
  const uint16_t* inSources(const Node& node) const {
    return node.inCount <= kNearInWarps ? node.nearIn
                                        : farSources_.data() + node.farStart;
  }
  // How many warps leave s for (enter s from) other sectors than `removed`
  // and s itself, counting no further than `most`: each of several paths
  // apart leaves (enters) by a warp of its own.
  uint32_t waysOut(uint16_t s, uint16_t removed, uint32_t most) const;
  uint32_t waysIn(uint16_t s, uint16_t removed, uint32_t most) const;

 private:
  uint16_t count_;
  // One for each sector, and one unused; 32-byte nodes need the alignment
  // of a table started at once.
  Table<Node> nodes_;
  std::vector<uint16_t> farSources_;
};

#endif
