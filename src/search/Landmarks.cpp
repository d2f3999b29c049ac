#include "search/Landmarks.h"

#include "search/SearchMap.h"

Landmarks::Landmarks(const SearchMap& map)
    : map_(map),
      links_(size_t(map.count()) + 1, TableStart::kZeroedAtOnce),
      walkBits_(size_t(map.count()) + 1, TableStart::kZeroed) {
  // Spread over the numbers: generated and explored maps alike number
  // their sectors in no order that matters here.
  for (int i = 0; i < kCount; ++i) {
    landmark_[i] = uint16_t(1 + uint32_t(i) * map.count() / kCount);
    buildTrees(i);
  }
}

// Breadth first from landmark i, forward over warps out and back over warps
// in, so that each tree's ways are as short as can be.
void Landmarks::buildTrees(int i) {
  const SearchMap& map = map_;
  const uint16_t root = landmark_[i];
  std::vector<uint16_t> queue;
  queue.reserve(size_t(map.count()));
  links_[root].awayFrom[i] = root;
  queue.push_back(root);
  for (size_t next = 0; next < queue.size(); ++next) {
    const uint16_t s = queue[next];
    const SearchMap::Node& node = map.node(s);
    for (int k = 0; k < node.outCount; ++k) {
      uint16_t& before = links_[node.out[k]].awayFrom[i];
      if (before != 0) continue;
      before = s;
      queue.push_back(node.out[k]);
    }
  }
  queue.assign(1, root);
  links_[root].toward[i] = root;
  for (size_t next = 0; next < queue.size(); ++next) {
    const uint16_t s = queue[next];
    const SearchMap::Node& node = map.node(s);
    const uint16_t* sources = map.inSources(node);
    for (uint32_t k = 0; k < node.inCount; ++k) {
      uint16_t& after = links_[sources[k]].toward[i];
      if (after != 0) continue;
      after = s;
      queue.push_back(sources[k]);
    }
  }
}

// The walk leaves `from` by the tree's way, or where that passes a sector
// the walk may not, by another warp to a sector the tree leads on from; and
// it enters `to` in the same way. It ends where it first meets `to` or a
// sector of the set.
bool Landmarks::listWalk(int i, const Question& q,
                         std::vector<uint16_t>& walk) {
  walk.clear();
  const uint16_t root = landmark_[i];
  bool ended = false;
  // False where the walk may not pass s.
  auto take = [&](uint16_t s) {
    if (s == q.removed || s == q.other) return false;
    if (s == q.to) {
      ended = true;
    } else if (s != q.from) {
      walk.push_back(s);
      ended = q.stamps != nullptr && q.stamps[s] == q.mark;
    }
    return true;
  };
  if (q.from != root) {
    uint16_t s = firstStep(i, q.from, q.removed, q.other);
    if (s == 0 || !take(s)) return false;
    while (!ended && s != root) {
      s = links_[s].toward[i];
      if (!take(s)) return false;
    }
    if (ended) return true;
  }
  if (q.to == root) return true;
  // The way on from the landmark is read backwards from its end; where the
  // walk may end at the set, its sectors are taken in their own order.
  std::vector<uint16_t>& way = q.stamps != nullptr ? back_ : walk;
  if (q.stamps != nullptr) back_.clear();
  for (uint16_t s = lastStep(i, q.to, q.removed, q.other); s != root;
       s = links_[s].awayFrom[i]) {
    if (s == 0 || s == q.removed || s == q.other) return false;
    if (s != q.from) way.push_back(s);
  }
  if (q.stamps != nullptr)
    for (size_t k = back_.size(); k-- > 0 && !ended;) take(back_[k]);
  return true;
}

uint16_t Landmarks::firstStep(int i, uint16_t from, uint16_t removed,
                              uint16_t other) const {
  const uint16_t step = links_[from].toward[i];
  if (step != removed && step != other) return step;
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t s = node.out[k];
    if (s != removed && s != other && s != from && links_[s].toward[i] != 0)
      return s;
  }
  return 0;
}

uint16_t Landmarks::lastStep(int i, uint16_t to, uint16_t removed,
                             uint16_t other) const {
  const uint16_t step = links_[to].awayFrom[i];
  if (step == 0 || (step != removed && step != other)) return step;
  const SearchMap::Node& node = map_.node(to);
  const uint16_t* sources = map_.inSources(node);
  for (uint32_t k = 0; k < node.inCount; ++k) {
    const uint16_t s = sources[k];
    if (s != removed && s != other && s != to && links_[s].awayFrom[i] != 0)
      return s;
  }
  return 0;
}

bool Landmarks::warpsStraight(uint16_t from, uint16_t to) const {
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k)
    if (node.out[k] == to) return true;
  return false;
}

// A warp straight from one to the other is cut by no third sector.
bool Landmarks::reachesTwice(uint16_t from, uint16_t to, uint16_t removed) {
  if (warpsStraight(from, to)) return true;
  if (map_.waysOut(from, removed, 2) < 2 || map_.waysIn(to, removed, 2) < 2)
    return false;
  return reachesApart({from, to, removed, 0, nullptr, 0});
}

bool Landmarks::reachesSetTwice(uint16_t from, uint16_t to, uint16_t removed,
                                const uint32_t* stamps, uint32_t mark) {
  if (map_.waysOut(from, removed, 2) < 2) return false;
  return reachesApart({from, to, removed, 0, stamps, mark});
}

// Each walk marks its sectors with its own bit; a walk that finds no bit of
// an earlier one on its sectors shares none with it. The bits of a sector
// count only beside the number of the question that set them, so that no
// question clears them.
bool Landmarks::reachesApart(const Question& q) {
  if (++question_ == kQuestions) {
    walkBits_.clear();
    question_ = 1;
  }
  const uint32_t current = question_ << kCount;
  uint32_t listed = 0;
  bool found = false;
  for (int i = 0; i < kCount && !found; ++i) {
    if (!listWalk(i, q, walks_[i])) continue;
    uint32_t meets = 0;
    for (const uint16_t s : walks_[i]) {
      uint32_t& bits = walkBits_[s];
      if (bits >> kCount != question_) bits = current;
      meets |= bits;
      bits |= 1u << i;
    }
    found = (listed & ~meets) != 0;
    listed |= 1u << i;
  }
  return found;
}

bool Landmarks::reachesAround(uint16_t from, uint16_t to, uint16_t removed,
                              uint16_t other) {
  if (warpsStraight(from, to)) return true;
  for (int i = 0; i < kCount; ++i)
    if (listWalk(i, {from, to, removed, other, nullptr, 0}, walks_[0]))
      return true;
  return false;
}
