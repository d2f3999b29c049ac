// Paths over warps, each followed in its own direction, from one sector to
// a set of sectors, that share no sector but the first.
//
// Where the growth rule draws in every sector that warps into a member
// (GrowthRule::reachersDrawnIn), a growth holds every sector that reaches
// one of its processed members without passing the entrance or the
// sectors still to process. A growth that may record a bubble with n
// entrances has at most n - 1 left to process; when an outside neighbour of
// the entrance reaches n different members by paths apart, one of them
// avoids those left: the growth reaches the neighbour before it can record
// anything more, and fails.
//
// The paths are searched for forward, one at a time, each the shortest
// around those before and stopping after a fixed number of sectors.
// Finding too few proves nothing: the growth goes on as before.
#ifndef ZARNOOK_SEARCH_TWOPATHS_H
#define ZARNOOK_SEARCH_TWOPATHS_H

#include <cstdint>
#include <vector>

#include "base/Table.h"

class SearchMap;

class TwoPaths {
 public:
  explicit TwoPaths(const SearchMap& map);

  // True when `from` reaches `count` different sectors of a set (those
  // whose stamp in `stamps` is `mark`) over warps without passing
  // `removed`, by paths that share no sector but `from`; false when no such
  // paths were found. `from` and `removed` are outside the set.
  bool reachesSetApart(uint16_t from, uint16_t removed,
                       const uint32_t* stamps, uint32_t mark, uint32_t count);

 private:
  // Per sector: the last search that reached it, the search whose path it
  // lies on (stamps), and the sector the search came from.
  struct Mark {
    uint32_t reached;
    uint32_t avoided;
    uint16_t from;
  };

  // Searches forward from `from` for the nearest sector of the set, around
  // `removed` and the sectors whose avoided stamp is avoiding_; on success
  // stamps it and the path's inner sectors as avoided.
  bool avoidPathToSet(uint16_t from, uint16_t removed, const uint32_t* stamps,
                      uint32_t mark);

  const SearchMap& map_;
  Table<Mark> marks_;                     // by sector
  uint32_t stamp_ = 0;
  uint32_t avoiding_ = 0;  // the stamp of the sectors a search avoids
  std::vector<uint16_t> queue_;
};

#endif
