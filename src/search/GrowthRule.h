// How a bubble grows, in one place: the growth itself, the closures that
// prune attempts, and the two cut structures all ask this unit, so that a
// change to the rule reaches every one of them.
//
// A growth starts from the entrance's neighbours that lie inside and
// processes its members in the order they were drawn in. Processing a
// member
// - ends the growth when the member is uncharted or warps to an uncharted
//   sector (endsGrowth);
// - draws in the target of each of its two-way warps out; a one-way warp
//   out is a back door, never followed (followsOut);
// - draws in the source of every warp into it; with fake bubbles only (/f)
//   it only notes that a sector outside warps in (drawsInWarps).
// Reaching an outside neighbour of the entrance, or growing past the size
// limit, ends it too.
//
// What the prunings build on this:
// - TwoWayCuts joins two sectors by every warp followed out but a warp to
//   itself (joinsParts): a growth holding one sector holds its whole part.
// - WarpCuts holds only while warps in are drawn in: a growth holding t
//   then holds every sector that reaches t (reachersDrawnIn).
// - With /f, a growth keeps a bubble only where a member is entered by a
//   warp no growth follows out (entersOneWay); TwoWayCuts counts those.
#ifndef ZARNOOK_SEARCH_GROWTHRULE_H
#define ZARNOOK_SEARCH_GROWTHRULE_H

#include <cstdint>

#include "search/SearchLimits.h"
#include "search/SearchMap.h"

class GrowthRule {
 public:
  explicit GrowthRule(const SearchLimits& limits)
      : drawsInWarps_(!limits.bogusBubbles) {}

  // Whether a growth fails as soon as it processes the sector.
  static bool endsGrowth(const SearchMap::Node& node) {
    return node.unchartedMember || node.unchartedOutMask != 0;
  }
  // Whether processing the node draws in the target of its out-warp k.
  static bool followsOut(const SearchMap::Node& node, int k) {
    return !(node.oneWayMask >> k & 1u);
  }
  // Whether processing the node draws in the target of any of its
  // out-warps.
  static bool followsAny(const SearchMap::Node& node) {
    return (~node.oneWayMask & ((1u << node.outCount) - 1u)) != 0;
  }
  // Whether out-warp k of sector `self` joins two sectors of a two-way
  // part: a followed warp, not to itself.
  static bool joinsParts(const SearchMap::Node& node, uint16_t self, int k) {
    return followsOut(node, k) && node.out[k] != self;
  }
  // Whether out-warp k enters its target one way: no growth comes back
  // along it.
  static bool entersOneWay(const SearchMap::Node& node, int k) {
    return !followsOut(node, k);
  }

  // Whether processing a member draws in the sources of its warps in.
  bool drawsInWarps() const { return drawsInWarps_; }
  // Whether a growth holding a sector holds every sector that reaches it
  // without passing the entrance, as WarpCuts assumes.
  bool reachersDrawnIn() const { return drawsInWarps_; }

 private:
  bool drawsInWarps_;
};

#endif
