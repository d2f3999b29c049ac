#include "search/TwoPaths.h"

#include "search/SearchMap.h"

namespace {

// The most sectors one search takes in before giving up.
constexpr size_t kBudget = 2048;

}  // namespace

TwoPaths::TwoPaths(const SearchMap& map)
    : map_(map), marks_(size_t(map.count()) + 1, TableStart::kZeroed) {
  queue_.reserve(kBudget);
}

// The paths are taken one at a time, each the shortest around those before:
// on a map where most sectors reach the set in a few steps the first choice
// seldom blocks the next.
bool TwoPaths::reachesSetApart(uint16_t from, uint16_t removed,
                               const uint32_t* stamps, uint32_t mark,
                               uint32_t count) {
  // Each path leaves by a warp of its own.
  if (map_.waysOut(from, removed, count) < count) return false;
  avoiding_ = ++stamp_;
  for (uint32_t i = 0; i < count; ++i)
    if (!avoidPathToSet(from, removed, stamps, mark)) return false;
  return true;
}

bool TwoPaths::avoidPathToSet(uint16_t from, uint16_t removed,
                              const uint32_t* stamps, uint32_t mark) {
  ++stamp_;
  marks_[from].reached = stamp_;
  queue_.assign(1, from);
  for (size_t next = 0; next < queue_.size() && queue_.size() < kBudget;
       ++next) {
    const uint16_t s = queue_[next];
    const SearchMap::Node& node = map_.node(s);
    for (int k = 0; k < node.outCount; ++k) {
      const uint16_t t = node.out[k];
      Mark& reached = marks_[t];
      if (t == removed || reached.reached == stamp_ ||
          reached.avoided == avoiding_)
        continue;
      reached.reached = stamp_;
      reached.from = s;
      if (stamps[t] == mark) {
        for (uint16_t p = t; p != from; p = marks_[p].from)
          marks_[p].avoided = avoiding_;
        return true;
      }
      queue_.push_back(t);
    }
  }
  return false;
}
