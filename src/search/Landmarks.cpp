#include "search/Landmarks.h"

#include <utility>

#include "search/SearchMap.h"

namespace {

// Paths apart from one sector to another, found one at a time, each a
// shortest around those before it: searching so may miss paths that
// exist, but never finds paths that do not. Each path is searched for
// from both ends at once, a level at a time on the side with fewer
// sectors at its edge, so that the two searches meet after some square
// root of the sectors a search from one end would pass.
class SeedSearch {
 public:
  explicit SeedSearch(const SearchMap& map)
      : map_(map),
        seen_(size_t(map.count()) + 1, TableStart::kZeroed),
        step_(size_t(map.count()) + 1, TableStart::kUnset) {}

  // Whether `from` reaches `to` by three paths with no sector in common
  // but their ends, or by a warp straight there.
  bool reachesThrice(uint16_t from, uint16_t to) {
    const SearchMap::Node& node = map_.node(from);
    for (int k = 0; k < node.outCount; ++k)
      if (node.out[k] == to) return true;
    onPath_ = ++stamp_;
    for (int path = 0; path < 3; ++path)
      if (!searchPath(from, to)) return false;
    return true;
  }

 private:
  // Stamps the inner sectors of a path around those stamped onPath_.
  bool searchPath(uint16_t from, uint16_t to) {
    forward_ = ++stamp_;
    backward_ = ++stamp_;
    seen_[from] = forward_;
    seen_[to] = backward_;
    ahead_.assign(1, from);
    behind_.assign(1, to);
    while (!ahead_.empty() && !behind_.empty()) {
      const bool forward = ahead_.size() <= behind_.size();
      if (forward ? stepForward() : stepBackward()) {
        markPath(from, to);
        return true;
      }
    }
    return false;
  }

  // Takes the search from `from` one level on; true when it meets the
  // other, at meetFrom_ -> meetTo_.
  bool stepForward() {
    level_.swap(ahead_);
    ahead_.clear();
    for (const uint16_t s : level_) {
      const SearchMap::Node& node = map_.node(s);
      for (int k = 0; k < node.outCount; ++k)
        if (visit(node.out[k], s, forward_, backward_, ahead_)) {
          meetFrom_ = s, meetTo_ = node.out[k];
          return true;
        }
    }
    return false;
  }

  bool stepBackward() {
    level_.swap(behind_);
    behind_.clear();
    for (const uint16_t s : level_) {
      const SearchMap::Node& node = map_.node(s);
      const uint16_t* sources = map_.inSources(node);
      for (uint32_t k = 0; k < node.inCount; ++k)
        if (visit(sources[k], s, backward_, forward_, behind_)) {
          meetFrom_ = sources[k], meetTo_ = s;
          return true;
        }
    }
    return false;
  }

  // Sector t, next to s: true when the other search has seen it.
  bool visit(uint16_t t, uint16_t s, uint32_t mine, uint32_t other,
             std::vector<uint16_t>& edge) {
    const uint32_t seen = seen_[t];
    if (seen == other) return true;
    if (seen == mine || seen == onPath_) return false;
    seen_[t] = mine;
    step_[t] = s;
    edge.push_back(t);
    return false;
  }

  void markPath(uint16_t from, uint16_t to) {
    for (uint16_t at = meetFrom_; at != from; at = step_[at])
      seen_[at] = onPath_;
    for (uint16_t at = meetTo_; at != to; at = step_[at]) seen_[at] = onPath_;
  }

  const SearchMap& map_;
  // Per sector: the search that reached it, or onPath_ for the paths
  // found (kept apart by the later searches); and the sector it was
  // reached from (toward `from`, or toward `to`).
  Table<uint32_t> seen_;
  Table<uint16_t> step_;
  uint32_t stamp_ = 0;
  uint32_t onPath_ = 0;
  uint32_t forward_ = 0;
  uint32_t backward_ = 0;
  uint16_t meetFrom_ = 0;
  uint16_t meetTo_ = 0;
  std::vector<uint16_t> ahead_;
  std::vector<uint16_t> behind_;
  std::vector<uint16_t> level_;
};

}  // namespace

Landmarks::Landmarks(const SearchMap& map)
    : map_(map),
      stride_(size_t(map.count()) + 1),
      links_(2 * kCount * stride_, TableStart::kZeroedAtOnce),
      walkBits_(size_t(map.count()) + 1, TableStart::kZeroed),
      core_(size_t(map.count()) + 1, TableStart::kZeroed),
      fanMarks_(size_t(map.count()) + 1, TableStart::kZeroed) {
  // The core's first sectors are landmarks, so that every way a tree
  // leads ends in the core; the others are spread over the numbers:
  // generated and explored maps alike number their sectors in no order
  // that matters here.
  const int seeded = seedCore();
  for (int i = seeded; i < kCount; ++i)
    landmark_[i] = uint16_t(1 + uint32_t(i) * map.count() / kCount);
  buildTrees();
  if (seeded != 0) growCore();
}

// Breadth first from every landmark at once, forward over warps out and
// back over warps in, so that each tree's ways are as short as can be. A
// byte per sector and direction says which trees have reached it, another
// which reached it at the level being left; each level is one pass over
// the sectors in order, so that the map is read in order, once for all the
// trees that reach a sector at the same level, rather than all over it
// once for each tree.
void Landmarks::buildTrees() {
  const size_t size = size_t(map_.count()) + 1;
  Table<uint8_t> reachedFrom(size, TableStart::kZeroed);
  Table<uint8_t> reachedTo(size, TableStart::kZeroed);
  Table<uint8_t> levelFrom(size, TableStart::kZeroed);
  Table<uint8_t> levelTo(size, TableStart::kZeroed);
  Table<uint8_t> nextFrom(size, TableStart::kZeroed);
  Table<uint8_t> nextTo(size, TableStart::kZeroed);
  for (int i = 0; i < kCount; ++i) {
    const uint16_t root = landmark_[i];
    awayFrom(i, root) = toward(i, root) = root;
    reachedFrom[root] = levelFrom[root] |= uint8_t(1u << i);
    reachedTo[root] = levelTo[root] |= uint8_t(1u << i);
  }
  for (bool more = true; more;) {
    more = false;
    for (uint32_t s = 1; s < size; ++s) {
      const uint32_t from = levelFrom[s];
      const uint32_t to = levelTo[s];
      if ((from | to) == 0) continue;
      levelFrom[s] = levelTo[s] = 0;
      const SearchMap::Node& node = map_.node(uint16_t(s));
      for (int k = 0; k < node.outCount && from != 0; ++k) {
        const uint16_t t = node.out[k];
        const uint32_t fresh = from & ~uint32_t(reachedFrom[t]);
        if (fresh == 0) continue;
        reachedFrom[t] |= uint8_t(fresh);
        nextFrom[t] |= uint8_t(fresh);
        for (uint32_t bits = fresh; bits != 0; bits &= bits - 1)
          awayFrom(__builtin_ctz(bits), t) = uint16_t(s);
        more = true;
      }
      const uint16_t* sources = map_.inSources(node);
      for (uint32_t k = 0; k < node.inCount && to != 0; ++k) {
        const uint16_t t = sources[k];
        const uint32_t fresh = to & ~uint32_t(reachedTo[t]);
        if (fresh == 0) continue;
        reachedTo[t] |= uint8_t(fresh);
        nextTo[t] |= uint8_t(fresh);
        for (uint32_t bits = fresh; bits != 0; bits &= bits - 1)
          toward(__builtin_ctz(bits), t) = uint16_t(s);
        more = true;
      }
    }
    std::swap(levelFrom, nextFrom);
    std::swap(levelTo, nextTo);
  }
}

// Why the core holds (sectors of the core reach each other however two more
// are removed): true of the three sectors it starts with, joined each way
// by three paths apart, and kept true by each sector taken in. Two
// sectors removed, neither of them the sector s taken in nor another sector
// t of the core, cut at most two of s's three paths out; the third ends at
// a sector of the core that is not removed, which reaches t. The same holds
// for the paths in. The other landmarks are tried first, so that every
// tree leads into the core; the passes over the map stop when one takes in
// nothing: a sector turned away early may be taken in once the core is
// larger.
void Landmarks::growCore() {
  constexpr int kMostPasses = 4;
  for (const uint16_t s : landmark_) takeIntoCore(s);
  for (int pass = 0; pass < kMostPasses; ++pass) {
    uint32_t joined = 0;
    for (uint32_t s = 1; s <= map_.count(); ++s)
      joined += takeIntoCore(uint16_t(s));
    if (joined == 0) break;
  }
}

// Whether s joins the core now.
bool Landmarks::takeIntoCore(uint16_t s) {
  if (core_[s] || !fansToCore(s, 0, 3, false) || !fansToCore(s, 0, 3, true))
    return false;
  core_[s] = 1;
  return true;
}

// The core's first three sectors, each reaching each other by three paths
// apart: the first three found so among sectors spread over the numbers,
// with three warps out and three in. They become the first landmarks; the
// count of them is returned (0 where three were not found, and the core
// stays empty). A search that fails ends when the side it cannot cross is
// searched, which is small where a sector is cut off close by.
int Landmarks::seedCore() {
  constexpr int kSeed = 3;
  constexpr uint32_t kCandidates = 32;
  SeedSearch search(map_);
  int found = 0;
  for (uint32_t c = 0; c < kCandidates && found < kSeed; ++c) {
    const uint16_t s = uint16_t(1 + c * map_.count() / kCandidates);
    if (map_.waysOut(s, 0, kSeed) < kSeed || map_.waysIn(s, 0, kSeed) < kSeed)
      continue;
    bool joined = true;
    for (int k = 0; k < found && joined; ++k)
      joined = landmark_[k] != s && search.reachesThrice(landmark_[k], s) &&
               search.reachesThrice(s, landmark_[k]);
    if (joined) landmark_[found++] = s;
  }
  if (found < kSeed) return 0;
  for (int k = 0; k < kSeed; ++k) core_[landmark_[k]] = 1;
  return kSeed;
}

// Whether s leaves by `count` paths apart to different sectors of the core
// (forward), or is entered by such paths from it, none passing `removed`
// (0 for none): each starts with a warp of its own and follows a
// landmark's tree from there to the first sector of the core it meets,
// passing no sector of the paths before.
bool Landmarks::fansToCore(uint16_t s, uint16_t removed, int count,
                           bool forward) {
  const SearchMap::Node& node = map_.node(s);
  const uint32_t warps = forward ? node.outCount : node.inCount;
  const uint16_t* ends = forward ? node.out : map_.inSources(node);
  if (warps < uint32_t(count)) return false;
  if (++fan_ == 0) {
    fanMarks_.clear();
    fan_ = 1;
  }
  fanMarks_[s] = fanMarks_[removed] = fan_;
  int paths = 0;
  for (uint32_t k = 0; k < warps && paths < count; ++k) {
    if (paths + int(warps - k) < count) return false;
    if (fanMarks_[ends[k]] == fan_) continue;
    for (int i = 0; i < kCount; ++i) {
      if (!pathToCore(ends[k], i, forward)) continue;
      ++paths;
      break;
    }
  }
  return paths == count;
}

// Follows tree i from s, toward its landmark (forward) or back from it, to
// the first sector of the core; on success marks the path's sectors as
// taken by the current fan, following it once more.
bool Landmarks::pathToCore(uint16_t s, int i, bool forward) {
  const uint16_t* next = forward ? &toward(i, 0) : &awayFrom(i, 0);
  uint16_t end = s;
  for (; !core_[end]; end = next[end]) {
    if (fanMarks_[end] == fan_ || next[end] == end) return false;
    if (next[end] == 0) return false;  // the tree does not reach
  }
  if (fanMarks_[end] == fan_) return false;
  for (uint16_t at = s; at != end; at = next[at]) fanMarks_[at] = fan_;
  fanMarks_[end] = fan_;
  return true;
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
      s = toward(i, s);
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
       s = awayFrom(i, s)) {
    if (s == 0 || s == q.removed || s == q.other) return false;
    if (s != q.from) way.push_back(s);
  }
  if (q.stamps != nullptr)
    for (size_t k = back_.size(); k-- > 0 && !ended;) take(back_[k]);
  return true;
}

uint16_t Landmarks::firstStep(int i, uint16_t from, uint16_t removed,
                              uint16_t other) const {
  const uint16_t step = toward(i, from);
  if (step != removed && step != other) return step;
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t s = node.out[k];
    if (s != removed && s != other && s != from && toward(i, s) != 0) return s;
  }
  return 0;
}

uint16_t Landmarks::lastStep(int i, uint16_t to, uint16_t removed,
                             uint16_t other) const {
  const uint16_t step = awayFrom(i, to);
  if (step == 0 || (step != removed && step != other)) return step;
  const SearchMap::Node& node = map_.node(to);
  const uint16_t* sources = map_.inSources(node);
  for (uint32_t k = 0; k < node.inCount; ++k) {
    const uint16_t s = sources[k];
    if (s != removed && s != other && s != to && awayFrom(i, s) != 0) return s;
  }
  return 0;
}

bool Landmarks::warpsStraight(uint16_t from, uint16_t to) const {
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k)
    if (node.out[k] == to) return true;
  return false;
}

// Where the core is large, the fans settle nearly every question that
// walks could: after kWalkTrial questions left to them, the walks are
// listed on only while one question in kWalkShare finds two apart.
bool Landmarks::walksPay() const {
  constexpr uint64_t kWalkTrial = 256;
  constexpr uint64_t kWalkShare = 16;
  return walkQuestions_ < kWalkTrial ||
         walkAnswers_ * kWalkShare >= walkQuestions_;
}

// A warp straight from one to the other is cut by no third sector.
bool Landmarks::reachesTwice(uint16_t from, uint16_t to, uint16_t removed) {
  if ((inCore(from) && inCore(to)) || warpsStraight(from, to)) return true;
  if (map_.waysOut(from, removed, 2) < 2 || map_.waysIn(to, removed, 2) < 2)
    return false;
  if ((inCore(from) || fansToCore(from, removed, 2, true)) &&
      (inCore(to) || fansToCore(to, removed, 2, false)))
    return true;
  if (!walksPay()) return false;
  ++walkQuestions_;
  const bool apart = reachesApart({from, to, removed, 0, nullptr, 0});
  walkAnswers_ += apart;
  return apart;
}

bool Landmarks::reachesCoreTwice(uint16_t from, uint16_t removed) {
  return inCore(from) || fansToCore(from, removed, 2, true);
}

bool Landmarks::reachesSetTwice(uint16_t from, uint16_t to, uint16_t removed,
                                const uint32_t* stamps, uint32_t mark) {
  if (inCore(from) && inCore(to)) return true;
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
  if ((inCore(from) && inCore(to)) || warpsStraight(from, to)) return true;
  for (int i = 0; i < kCount; ++i)
    if (listWalk(i, {from, to, removed, other, nullptr, 0}, walks_[0]))
      return true;
  return false;
}
