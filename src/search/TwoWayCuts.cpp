#include "search/TwoWayCuts.h"

#include <algorithm>

#include "search/GrowthRule.h"
#include "search/SearchMap.h"

// The nodes and the stack share one block of huge pages: the stack of a
// large part would otherwise fault in page by page (2.5% of the default
// search's CPU on the standard map of 65535 sectors, 41 pairs). Both are
// written before they are read.
TwoWayCuts::TwoWayCuts(const SearchMap& map, Marking marking)
    : map_(map),
      marking_(marking),
      tables_(TableStart::kUnset, [&](auto&& carve) {
        carve(nodes_, size_t(map.count()) + 1);
        carve(frames_, size_t(map.count()) + 1);
      }) {
  for (uint32_t s = 0; s <= map.count(); ++s) {
    nodes_[s] = Node();
    if (marking == Marking::kEndsGrowth)
      nodes_[s].marked =
          s > 0 && GrowthRule::endsGrowth(map.node(uint16_t(s))) ? 1 : 0;
  }
  if (marking == Marking::kEnteredOneWay) markEnteredOneWay();
  // A sector whose warps out are all one-way is a part of its own at once:
  // on a map of one-way warps, every sector.
  for (uint32_t s = 1; s <= map.count(); ++s) {
    if (nodes_[s].found != 0) continue;
    if (GrowthRule::followsAny(map.node(uint16_t(s)))) {
      search(uint16_t(s));
    } else {
      nodes_[s].found = nodes_[s].low = ++counter_;
      nodes_[s].root = uint16_t(s);
    }
  }
}

bool TwoWayCuts::isMarked(uint16_t s) const {
  return marking_ == Marking::kEndsGrowth ? GrowthRule::endsGrowth(map_.node(s))
                                          : isEnteredOneWay(s);
}

bool TwoWayCuts::isEnteredOneWay(uint16_t s) const {
  const SearchMap::Node& node = map_.node(s);
  const uint16_t* sources = map_.inSources(node);
  for (uint32_t w = 0; w < node.inCount; ++w) {
    const SearchMap::Node& source = map_.node(sources[w]);
    for (int k = 0; k < source.outCount; ++k)
      if (source.out[k] == s && GrowthRule::entersOneWay(source, k))
        return true;
  }
  return false;
}

void TwoWayCuts::markEnteredOneWay() {
  for (uint32_t s = 1; s <= map_.count(); ++s) {
    const SearchMap::Node& node = map_.node(uint16_t(s));
    for (int k = 0; k < node.outCount; ++k)
      if (GrowthRule::entersOneWay(node, k)) nodes_[node.out[k]].marked = 1;
  }
}

// An iterative depth-first search from `root` that computes discovery
// orders, low points and subtree sizes (the classic articulation-point
// pass); the stack holds each open sector with the next warp to look at.
void TwoWayCuts::search(uint16_t root) {
  uint32_t depth = 0;
  frames_[depth++] = Frame{root, 0};
  nodes_[root].found = nodes_[root].low = ++counter_;
  nodes_[root].root = root;
  while (depth > 0) {
    Frame& top = frames_[depth - 1];
    const uint16_t s = top.sector;
    const SearchMap::Node& node = map_.node(s);
    if (top.next == 0) fetchNeighbours(s);
    if (top.next < node.outCount) {
      const int k = top.next++;
      if (!GrowthRule::joinsParts(node, s, k)) continue;
      const uint16_t t = node.out[k];
      if (nodes_[t].found == 0) {
        nodes_[t].found = nodes_[t].low = ++counter_;
        nodes_[t].parent = s;
        nodes_[t].root = root;
        frames_[depth++] = Frame{t, 0};
      } else {
        nodes_[s].low = std::min(nodes_[s].low, nodes_[t].found);
      }
      continue;
    }
    --depth;
    if (s != root) {
      const uint16_t p = nodes_[s].parent;
      nodes_[p].low = std::min(nodes_[p].low, nodes_[s].low);
      nodes_[p].size = uint16_t(nodes_[p].size + nodes_[s].size);
      nodes_[p].marked = uint16_t(nodes_[p].marked + nodes_[s].marked);
    }
  }
}

// The neighbours of a sector lie all over memory: asking for all of them at
// once lets the fetches overlap instead of waiting in turn.
void TwoWayCuts::fetchNeighbours(uint16_t s) const {
  const SearchMap::Node& node = map_.node(s);
  for (int k = 0; k < node.outCount; ++k) {
    __builtin_prefetch(&nodes_[node.out[k]]);
    __builtin_prefetch(&map_.node(node.out[k]));
  }
}

// Removing a sector splits off the subtree of each child whose subtree has
// no back edge above it (low point not below the sector's discovery);
// everything else of its tree stays together.
void TwoWayCuts::cutAt(uint16_t removed) {
  const Node& cut = nodes_[removed];
  const SearchMap::Node& node = map_.node(removed);
  removed_ = removed;
  splitCount_ = 0;
  const Part tree = nodes_[cut.root].subtree();
  rest_ = Part{tree.size - 1, tree.marked - (isMarked(removed) ? 1 : 0)};
  for (int k = 0; k < node.outCount; ++k) {
    if (!GrowthRule::joinsParts(node, removed, k)) continue;
    const Node& child = nodes_[node.out[k]];
    if (child.parent != removed || child.low < cut.found) continue;
    splits_[splitCount_++] = Split{child.found, child.subtree()};
    rest_.size -= child.size;
    rest_.marked -= child.marked;
  }
}

int TwoWayCuts::splitOf(const Node& part) const {
  for (int k = 0; k < splitCount_; ++k)
    if (splits_[k].found <= part.found &&
        part.found < splits_[k].found + splits_[k].part.size)
      return k;
  return -1;
}

TwoWayCuts::Part TwoWayCuts::partOf(uint16_t t) const {
  const Node& part = nodes_[t];
  if (part.root != nodes_[removed_].root) return nodes_[part.root].subtree();
  const int split = splitOf(part);
  return split < 0 ? rest_ : splits_[split].part;
}

// A part is named by the discovery order of its first sector: a split's
// subtree root, or the root of the tree for the rest of a tree.
uint32_t TwoWayCuts::partId(uint16_t t) const {
  const Node& part = nodes_[t];
  if (part.root != nodes_[removed_].root) return nodes_[part.root].found;
  const int split = splitOf(part);
  return split < 0 ? nodes_[part.root].found : splits_[split].found;
}
