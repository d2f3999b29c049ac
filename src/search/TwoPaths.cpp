#include "search/TwoPaths.h"

#include "search/SearchMap.h"

namespace {

// The most sectors one search from both ends takes in before giving up.
constexpr size_t kBudget = 2048;

}  // namespace

TwoPaths::TwoPaths(const SearchMap& map)
    : map_(map), marks_(size_t(map.count()) + 1, TableStart::kZeroed) {
  forwardQueue_.reserve(kBudget);
  backQueue_.reserve(kBudget);
}

bool TwoPaths::reachesTwice(uint16_t from, uint16_t to, uint16_t removed) {
  // A warp straight from one to the other is cut by no third sector.
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k)
    if (node.out[k] == to) return true;
  avoiding_ = kNone;
  if (!findPath(from, to, removed)) return false;
  avoiding_ = stamp_;
  for (const uint16_t s : path_) marks_[s].avoided = avoiding_;
  return findPath(from, to, removed);
}

bool TwoPaths::reachesAround(uint16_t from, uint16_t to, uint16_t removed,
                             uint16_t other) {
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k)
    if (node.out[k] == to) return true;
  avoiding_ = ++stamp_;
  marks_[other].avoided = avoiding_;
  return findPath(from, to, removed);
}

// Breadth first from both ends, a sector at a time from the end that has
// fewer waiting, until a sector reached from one end is reached from the
// other, around the sectors stamped avoiding_.
bool TwoPaths::findPath(uint16_t from, uint16_t to, uint16_t removed) {
  ++stamp_;
  marks_[from].forward = stamp_;
  marks_[to].back = stamp_;
  forwardQueue_.assign(1, from);
  backQueue_.assign(1, to);
  forwardNext_ = backNext_ = 0;
  uint16_t meeting = 0;
  while (forwardNext_ < forwardQueue_.size() &&
         backNext_ < backQueue_.size() &&
         forwardQueue_.size() + backQueue_.size() < kBudget) {
    const bool forward = forwardQueue_.size() - forwardNext_ <=
                         backQueue_.size() - backNext_;
    const bool met = forward ? stepForward(removed, meeting)
                             : stepBack(removed, meeting);
    if (met) {
      tracePath(meeting, from, to);
      return true;
    }
  }
  return false;
}

bool TwoPaths::stepForward(uint16_t removed, uint16_t& meeting) {
  const uint16_t s = forwardQueue_[forwardNext_++];
  const SearchMap::Node& node = map_.node(s);
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t t = node.out[k];
    Mark& mark = marks_[t];
    if (t == removed || mark.forward == stamp_ || mark.avoided == avoiding_)
      continue;
    mark.forward = stamp_;
    mark.forwardFrom = s;
    if (mark.back == stamp_) {
      meeting = t;
      return true;
    }
    forwardQueue_.push_back(t);
  }
  return false;
}

bool TwoPaths::stepBack(uint16_t removed, uint16_t& meeting) {
  const uint16_t s = backQueue_[backNext_++];
  const SearchMap::Node& node = map_.node(s);
  const uint16_t* sources = map_.inSources(node);
  for (uint32_t k = 0; k < node.inCount; ++k) {
    const uint16_t t = sources[k];
    Mark& mark = marks_[t];
    if (t == removed || mark.back == stamp_ || mark.avoided == avoiding_)
      continue;
    mark.back = stamp_;
    mark.backFrom = s;
    if (mark.forward == stamp_) {
      meeting = t;
      return true;
    }
    backQueue_.push_back(t);
  }
  return false;
}

// The inner sectors of the path through `meeting`: back along the forward
// search to `from`, and on along the search back to `to`.
void TwoPaths::tracePath(uint16_t meeting, uint16_t from, uint16_t to) {
  path_.clear();
  for (uint16_t s = meeting; s != from; s = marks_[s].forwardFrom)
    if (s != to) path_.push_back(s);
  for (uint16_t s = meeting; s != to; s = marks_[s].backFrom)
    if (s != from && s != meeting) path_.push_back(s);
}
