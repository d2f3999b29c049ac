// The graph of all warps, each followed in its own direction, cut at one
// sector at a time.
//
// Where the growth rule draws in every sector that warps into a member
// (GrowthRule::reachersDrawnIn: without /f), a growth that holds sector t
// holds every sector from which t can be reached without passing the
// entrance. When an entrance's outside neighbour can
// reach an inside one that way, the attempt must fail. WarpCuts answers
// "does j reach t once e is removed?" for any e, j and t after a few passes
// over the whole map, where asking the map itself could mean walking all of
// it.
//
// The answer is certain when it is yes; no means no or cannot tell. It is
// yes when j and t lie in one strongly connected component and e lies
// outside it, or when, with e inside it, j still reaches the component's
// root and the root still reaches t: e dominates neither in the dominator
// trees of the component towards and from its root; or, with the root
// itself removed, when j and t lie in one strongly connected component of
// what is left of theirs; or when j warps straight to t, or to a sector for
// which one of those holds.
#ifndef ZARNOOK_SEARCH_WARPCUTS_H
#define ZARNOOK_SEARCH_WARPCUTS_H

#include <cstdint>
#include <vector>

#include "base/Table.h"

class SearchMap;

class WarpCuts {
 public:
  explicit WarpCuts(const SearchMap& map);

  // True when sector `from` certainly reaches sector `to` over warps
  // without passing sector `removed`; the three are distinct.
  bool reaches(uint16_t from, uint16_t to, uint16_t removed) const;

  // Starts fetching what questions with sector s removed and its
  // neighbours as the ends will read.
  void fetchNeighbours(uint16_t s) const;

 private:
  // The two dominator trees of a component: of the paths from its root,
  // and of the paths to it.
  enum Direction { kFromRoot = 0, kToRoot = 1 };

  // Per sector: its component; where it lies in each dominator tree of
  // the component, as its place in the tree's preorder and the size of its
  // subtree, so that "d dominates v" is one interval test; and its strong
  // component once the root is removed (0 for the root).
  struct Node {
    uint16_t component;
    uint16_t order[2];
    uint16_t size[2];
    uint16_t rootless;
  };

  struct Tables;
  class Components;
  class Dominators;

  bool reachesWithin(uint16_t from, uint16_t to, uint16_t removed) const;
  bool dominates(const Node& d, const Node& v, Direction direction) const {
    return d.order[direction] <= v.order[direction] &&
           v.order[direction] < d.order[direction] + d.size[direction];
  }

  const SearchMap& map_;
  Table<Node> nodes_;            // by sector
  std::vector<uint16_t> roots_;  // by component
};

#endif
