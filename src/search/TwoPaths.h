// Two paths over warps, each followed in its own direction, from one sector
// to another that share no sector but their ends.
//
// Where the growth rule draws in every sector that warps into a member
// (GrowthRule::reachersDrawnIn), a growth holding t holds every sector
// that reaches t without passing the entrance or the one sector still to
// process. With two such paths from an outside neighbour j of the entrance
// to the growth's first member t, no one sector cuts both: the growth
// reaches j before it can record anything, and fails. That is what decides
// two-entrance attempts on maps whose warps are mostly one-way, where
// PairCuts, which joins sectors by two-way warps, has nothing to say.
//
// The paths are looked for from both ends at once (forward from j, back
// from t), first one, then another around the first's inner sectors, each
// search stopping after a fixed number of sectors: on a map where any
// sector reaches any other in a few steps, both ends meet after a few
// hundred. Finding none proves nothing: the attempt is grown as before.
#ifndef ZARNOOK_SEARCH_TWOPATHS_H
#define ZARNOOK_SEARCH_TWOPATHS_H

#include <cstdint>
#include <vector>

#include "base/Table.h"

class SearchMap;

class TwoPaths {
 public:
  explicit TwoPaths(const SearchMap& map);

  // True when `from` reaches `to` over warps without passing `removed`
  // however one more sector (not `from` or `to`) is removed too: by a warp
  // straight to it, or by two paths with no inner sector in common. The
  // three are distinct. False when no such paths were found.
  bool reachesTwice(uint16_t from, uint16_t to, uint16_t removed);
  // True when `from` reaches `to` over warps without passing `removed` or
  // `other` (the four distinct); false when no such path was found.
  bool reachesAround(uint16_t from, uint16_t to, uint16_t removed,
                     uint16_t other);

 private:
  // Per sector: the searches that reached it going forward and going back
  // (stamps), the search whose path it lies on, and the sector each search
  // came from.
  struct Mark {
    uint32_t forward;
    uint32_t back;
    uint32_t avoided;
    uint16_t forwardFrom;
    uint16_t backFrom;
  };

  // Searches from both ends for a path avoiding `removed` and the sectors
  // whose avoided stamp is avoiding_; on success leaves its inner sectors
  // in path_.
  bool findPath(uint16_t from, uint16_t to, uint16_t removed);
  bool stepForward(uint16_t removed, uint16_t& meeting);
  bool stepBack(uint16_t removed, uint16_t& meeting);
  void tracePath(uint16_t meeting, uint16_t from, uint16_t to);

  static constexpr uint32_t kNone = ~uint32_t(0);

  const SearchMap& map_;
  Table<Mark> marks_;  // by sector
  uint32_t stamp_ = 0;
  uint32_t avoiding_ = kNone;  // the stamp of the sectors a search avoids
  std::vector<uint16_t> forwardQueue_;
  std::vector<uint16_t> backQueue_;
  size_t forwardNext_ = 0;
  size_t backNext_ = 0;
  std::vector<uint16_t> path_;
};

#endif
