#include "TwoWayCuts.h"

#include <algorithm>

#include "BubbleSearch.h"

namespace {

// The two-way warps of a sector, as out-warp indexes; warps to itself are
// left out.
bool isTwoWayEdge(const SearchMap::Node& node, uint16_t self, int k) {
  return !(node.oneWayMask >> k & 1u) && node.out[k] != self;
}

}  // namespace

TwoWayCuts::TwoWayCuts(const SearchMap& map)
    : map_(map),
      found_(size_t(map.count()) + 1, 0),
      low_(size_t(map.count()) + 1, 0),
      parent_(size_t(map.count()) + 1, 0),
      size_(size_t(map.count()) + 1, 1),
      root_(size_t(map.count()) + 1, 0) {
  for (uint32_t s = 1; s <= map.count(); ++s)
    if (found_[s] == 0) search(uint16_t(s));
}

// An iterative depth-first search from `root` that computes discovery
// orders, low points and subtree sizes (the classic articulation-point
// pass); the stack holds each open sector with the next warp to look at.
void TwoWayCuts::search(uint16_t root) {
  struct Frame {
    uint16_t sector;
    int next;
  };
  std::vector<Frame> stack{{root, 0}};
  found_[root] = low_[root] = ++counter_;
  root_[root] = root;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const uint16_t s = top.sector;
    const SearchMap::Node& node = map_.node(s);
    if (top.next < node.outCount) {
      const int k = top.next++;
      if (!isTwoWayEdge(node, s, k)) continue;
      const uint16_t t = node.out[k];
      if (found_[t] == 0) {
        found_[t] = low_[t] = ++counter_;
        parent_[t] = s;
        root_[t] = root;
        stack.push_back({t, 0});
      } else {
        low_[s] = std::min(low_[s], found_[t]);
      }
      continue;
    }
    stack.pop_back();
    if (s != root) {
      const uint16_t p = parent_[s];
      low_[p] = std::min(low_[p], low_[s]);
      size_[p] += size_[s];
    }
  }
}

// Removing e splits off the subtree of each child c whose subtree has no
// back edge above e (low point not below e's discovery); everything else of
// e's tree stays together.
uint32_t TwoWayCuts::partSize(uint16_t removed, uint16_t t) const {
  if (root_[t] != root_[removed]) return size_[root_[t]];
  const SearchMap::Node& node = map_.node(removed);
  uint32_t splitOff = 0;
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t c = node.out[k];
    if (!isTwoWayEdge(node, removed, k) || parent_[c] != removed) continue;
    if (low_[c] < found_[removed]) continue;
    if (found_[c] <= found_[t] && found_[t] < found_[c] + size_[c])
      return size_[c];
    splitOff += size_[c];
  }
  return size_[root_[removed]] - 1 - splitOff;
}
