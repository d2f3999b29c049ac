#include "search/BubbleSearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/Globals.h"
#include "base/Progress.h"
#include "console/QVRemaps.h"

// The search's entry point in the sector table: the settings of the run
// become the search's limits here.
void QVSectorArray::findBubbles(QVBubbleSet& prospects) {
  SearchLimits limits;
  limits.minSectors = Globals::minSectors;
  limits.maxSectors = Globals::maxSectors;
  limits.maxEntrances = Globals::maxEntrances;
  limits.entMultiplier = Globals::entMultiplier;
  limits.maxBubbles = Globals::maxBubbles;
  limits.tunnelEntrance = Globals::tunnelEntrance;
  limits.avoidUnexplored = Globals::avoidUnexplored;
  limits.bogusBubbles = Globals::bogusBubbles;
  BubbleSearch(*this, limits, prospects).run();
}

BubbleSearch::BubbleSearch(const QVSectorArray& table,
                           const SearchLimits& limits, QVBubbleSet& prospects)
    : limits_(limits),
      rule_(limits),
      table_(table),
      map_(table, limits.avoidUnexplored),
      prospects_(prospects),
      stamp_(size_t(table.count()) + 1, 0) {
  sectors_.resize(limits_.bubbleCapacity());
  // A growth of C members makes a set that a search forward from a sector
  // outside meets after about count / 2C sectors: the two costs are even
  // near the square root of the count over two.
  while (firstDoomCheck_ * firstDoomCheck_ * 4 < map_.count())
    firstDoomCheck_ *= 2;
  // Where warps in are drawn in (with /f a growth keeps going past sectors
  // that reach it), with several entrances but no more than a sector has
  // warps out.
  if (!rule_.reachersDrawnIn() || limits_.maxEntrances == 1 ||
      limits_.maxEntrances > QVSector::kMaxOutWarps)
    firstDoomCheck_ = ~uint32_t(0);
  if (limits_.maxEntrances > 1) traverse_ = growUnchecked;
  // Each member has at most six warps out, so the back doors stay in place
  // through a growth, as the prospect set needs for its candidates.
  backDoors_.reserve(size_t(QVSector::kMaxOutWarps) * limits_.bubbleCapacity());
  if (limits_.maxEntrances == 1) cuts_ = std::make_unique<TwoWayCuts>(map_);
  if (limits_.bogusBubbles)
    entered_ =
        std::make_unique<TwoWayCuts>(map_, TwoWayCuts::Marking::kEnteredOneWay);
}

namespace {

// Every this many entrances the keyboard is checked for the space bar, and
// the progress counter shows the entrance (and at the last one).
constexpr uint32_t kKeyboardInterval = 50;
constexpr uint32_t kSearchProgressInterval = 10;

// The pruning of an entrance reads its neighbours, which lie all over the
// map; they are fetched this many entrances ahead.
constexpr uint32_t kFetchAhead = 4;

// WarpCuts costs a few passes over the whole map. It is made once one
// closure has drawn in more than this share of the map's sectors: on most
// maps no closure is more than a few dozen sectors, and where one is
// larger, each can be nearly the whole map, so that one or two cost as
// much as making it. It is made too once the closures that it might have
// spared have drawn in as many sectors as the map has: those that outgrew
// their limit, and those that reached another neighbour of their entrance.
// A closure that closes without reaching one is grown with WarpCuts as
// well (it only ever answers that one sector reaches another), so on a
// map of pockets, such as a tree, it would pay nothing.
constexpr uint32_t kLargeClosureShare = 16;

// PairCuts costs a few passes over the map and a few lookups per entrance.
// It is made once attempts have drawn in more than this share of the map's
// sectors (counting the last attempt of each entrance), at more than
// kPairCutsGrowth each on average: where attempts stop within a few steps
// anyway (on uncharted sectors, or at a small size limit), skipping them
// would save less than the lookups cost.
constexpr uint32_t kPairCutsShare = 8;
constexpr uint64_t kPairCutsGrowth = 16;
constexpr uint64_t kPathsTrial = 256;
constexpr uint64_t kPathsShare = 16;

// A check of a long growth for doom searches the map for a few paths of up
// to 2,048 sectors each. Where growths fail of themselves soon after (on
// uncharted sectors, as in most universes) the checks find nothing, so
// after kDoomTrial of them they go on only while one in kPathsShare finds
// a growth doomed.
constexpr uint64_t kDoomTrial = 32;
constexpr uint64_t kLongGrowths = 4;
constexpr uint64_t kLongGrowthShare = 8;
constexpr uint64_t kHugeGrowthShare = 16;
constexpr uint64_t kLandmarksShare = 256;
constexpr uint64_t kLandmarksGrowth = 4;
constexpr uint32_t kFirstWalkCheck = 8;
constexpr uint32_t kFirstCoreCheck = 1;

#ifdef ZARNOOK_CHECK_PRUNING
constexpr bool kCheckPruning = true;
#else
constexpr bool kCheckPruning = false;
#endif

}  // namespace

void BubbleSearch::run() {
  const uint16_t total = map_.count();
  const bool keyboard = keyboardAttached();
  for (uint32_t e = 1; e <= total; ++e) {
    if (keyboard && e % kKeyboardInterval == 0 && spaceBarPressed()) return;
    if (e % kSearchProgressInterval == 0 || e == total) showProgress(e);
    if (e + kFetchAhead <= total) fetchNeighbours(uint16_t(e + kFetchAhead));
    if (!prospectEntrance(uint16_t(e))) return;
  }
}

void BubbleSearch::fetchNeighbours(uint16_t e) const {
  if (cuts_ != nullptr) cuts_->fetchNeighbours(e);
  if (warps_ != nullptr) warps_->fetchNeighbours(e);
}

// False when the prospect set is full and the search must end.
bool BubbleSearch::prospectEntrance(uint16_t e) {
  const int n = map_.node(e).outCount;
  if (n == 0 || (n < 2 && !limits_.tunnelEntrance)) return true;
  const uint32_t everyNeighbour = (1u << n) - 1;
  const uint32_t barren = entered_ != nullptr ? barrenNeighbours(e) : 0;
  if (barren == everyNeighbour) return skipEvery(e, n);
  pruneByClosures(e, barren);
  // Every attempt keeps some neighbour inside; in the core of the map each
  // of them is usually doomed.
  if (pruning_) {
    if (doomedMask_ == everyNeighbour) return skipEvery(e, n);
  } else if (pairing_) {
    return prospectByPairs(e, barren);
  }
  if (limits_.tunnelEntrance) {
    for (int inside = 0; inside < n; ++inside) {
      const uint32_t blocked = everyNeighbour & ~(1u << inside);
      if ((barren >> inside & 1u) || mustFail(blocked, n)) {
        skip(e, blocked);
      } else if (!tryAttempt(e, blocked)) {
        return false;
      }
    }
    return true;
  }
  // With several entrances every attempt is grown.
  if (!pruning_ && barren == 0) {
    for (uint32_t mask = 1; mask < everyNeighbour; ++mask)
      if (!tryAttempt(e, mask)) return false;
    return true;
  }
  // The attempts in ascending order of their outside masks are those in
  // descending order of their inside ones; an attempt with a doomed
  // neighbour inside must fail, so only the others' inside sets are walked
  // (all of them when the skipped attempts are checked).
  const uint32_t candidates = pruning_ && !kCheckPruning
                                  ? everyNeighbour & ~doomedMask_
                                  : everyNeighbour;
  for (uint32_t inside = candidates; inside != 0;
       inside = (inside - 1) & candidates) {
    if (inside == everyNeighbour) continue;
    const uint32_t mask = everyNeighbour & ~inside;
    if ((inside & ~barren) == 0 || mustFail(mask, n)) {
      skip(e, mask);
    } else if (!tryAttempt(e, mask)) {
      return false;
    }
  }
  return true;
}

// An attempt the prunings skip records nothing. Where the skipped attempts
// are checked (a build with ZARNOOK_CHECK_PRUNING), it is grown all the same,
// and the run stops at once when it records a bubble: a change to the growth
// rule has broken a pruning.
void BubbleSearch::skip(uint16_t e, uint32_t blockedMask) {
  if (!kCheckPruning) return;
  const uint32_t before = prospects_.count();
  if (tryAttempt(e, blockedMask) && prospects_.count() == before) return;
  std::fprintf(stderr,
               "zarnook: a pruning skipped the attempt at entrance %u with "
               "outside mask %#x, which records a bubble\n",
               unsigned(e), unsigned(blockedMask));
  std::abort();
}

// Skips every attempt of the entrance, which has n neighbours; true.
bool BubbleSearch::skipEvery(uint16_t e, int n) {
  if (!kCheckPruning) return true;
  const uint32_t everyNeighbour = (1u << n) - 1;
  if (limits_.tunnelEntrance) {
    for (int inside = 0; inside < n; ++inside)
      skip(e, everyNeighbour & ~(1u << inside));
    return true;
  }
  for (uint32_t mask = 1; mask < everyNeighbour; ++mask) skip(e, mask);
  return true;
}

// With /f a growth follows two-way warps alone, from the neighbours of the
// entrance that it holds inside, so its members lie in their two-way parts
// without the entrance; it keeps a bubble only when one of its members
// (the entrance and the bubble's other entrances aside) is entered by a
// one-way warp from outside. The neighbours (as bits) whose parts hold no
// such sector are barren: an attempt with only those inside records
// nothing, with any number of entrances.
uint32_t BubbleSearch::barrenNeighbours(uint16_t e) {
  const SearchMap::Node& entrance = map_.node(e);
  entered_->cutAt(e);
  uint32_t barren = 0;
  for (int k = 0; k < entrance.outCount; ++k)
    if (entrance.out[k] == e || entered_->partOf(entrance.out[k]).marked == 0)
      barren |= 1u << k;
  return barren;
}

// With a single entrance a growth records nothing unless it succeeds, so
// an attempt that must fail can be skipped without changing what is found.
// A successful growth with neighbour k inside holds k's closure: all that
// the growth rules draw in from k alone without passing the entrance. It
// must fail when that closure, or the two-way part around k that the
// closure includes, is larger than a bubble may be, or holds a sector that
// ends a growth; and it holds every other neighbour the closure reaches, so it
// fails when one of those is outside. Every test here is one that the
// growth itself would fail on, so the attempts kept, their order and what
// they find are unchanged.
//
// Neighbours in one two-way part reach each other, and so, without /f,
// does a neighbour that WarpCuts says reaches another: an attempt that puts
// the one outside and the other inside must fail. That is known at once,
// and a closure is grown only for a neighbour that some attempt not yet
// known to fail holds inside, and that is not barren (with /f: attempts
// with only barren neighbours inside are skipped anyway, and a closure is
// not needed for the others to be right). Without this a map with no cut sector
// at all (a lattice, say) would grow a closure of nearly the whole map for
// every neighbour of every entrance when bubbles may be that large. A closure
// that makes WarpCuts due is cut short, and the entrance pruned again with
// its help.
void BubbleSearch::pruneByClosures(uint16_t e, uint32_t barren) {
  const SearchMap::Node& entrance = map_.node(e);
  pruning_ = cuts_ != nullptr;
  for (int k = 0; k < entrance.outCount && pruning_; ++k)
    if (entrance.out[k] == e) pruning_ = false;
  if (!pruning_) {
    // With several entrances there are no closures; two may be pruned by
    // pairs instead, and long growths checked for doom.
    if (memberCount_ > firstDoomCheck_ && !growthsLong_) noteLongGrowth(e);
    pairing_ = limits_.maxEntrances == 2 && pruneByPairs(e);
    return;
  }
  const int n = entrance.outCount;
  const uint32_t limit = limits_.bubbleCapacity();
  cuts_->cutAt(e);
  uint32_t parts[QVSector::kMaxOutWarps];
  for (int k = 0; k < n; ++k) parts[k] = cuts_->partId(entrance.out[k]);
  doomedMask_ = 0;
  for (int k = 0; k < n; ++k) {
    reach_[k] = 0;
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      if (parts[j] == parts[k] ||
          (warps_ != nullptr &&
           warps_->reaches(entrance.out[j], entrance.out[k], e)))
        reach_[k] |= uint8_t(1u << j);
    }
  }
  const uint32_t needed = insideOfLiveAttempts(n);
  doomedMask_ = ((1u << n) - 1) & ~needed;
  for (int k = 0; k < n; ++k) {
    if (!(needed >> k & 1u) || (barren >> k & 1u)) continue;
    const TwoWayCuts::Part part = cuts_->partOf(entrance.out[k]);
    if (1 + part.size > limit || part.marked > 0) {
      doomedMask_ |= 1u << k;
      continue;
    }
    closureLimit_ = closureLimit();
    const uint8_t known = reach_[k];
    const bool grown = growClosure(e, k);
    const bool outgrown = !grown && 1 + closure_.size() > closureLimit_;
    if (outgrown || reach_[k] != known) closureWork_ += closure_.size();
    if (warpCutsDue()) {
      warps_ = std::make_unique<WarpCuts>(map_);
      pruneByClosures(e, barren);
      return;
    }
    if (!grown) doomedMask_ |= 1u << k;
  }
}

uint64_t BubbleSearch::largeClosure() const {
  return map_.count() / kLargeClosureShare;
}

// Whether the closure just grown makes WarpCuts due.
bool BubbleSearch::warpCutsDue() const {
  return warps_ == nullptr && rule_.reachersDrawnIn() &&
         (closureWork_ > map_.count() || closure_.size() > largeClosure());
}

// A closure holds no more sectors than a bubble beside its entrance; while
// WarpCuts may still be made, it draws in no more than makes it due.
uint64_t BubbleSearch::closureLimit() const {
  const uint64_t bubble = limits_.bubbleCapacity();
  if (warps_ != nullptr || !rule_.reachersDrawnIn()) return bubble;
  const uint64_t budget = std::min(largeClosure(), map_.count() - closureWork_);
  return std::min(bubble, budget + 1);
}

// The neighbours (as bits) that some attempt of the entrance's n, not yet
// known to fail, holds inside. An attempt is not known to fail when its
// inside set holds, for each of its neighbours, the neighbours that one
// reaches, and no doomed one: so the smallest such set holding k is
// everything k reaches through reach_, step after step, and k is needed
// when that set is not every neighbour and holds none doomed.
uint32_t BubbleSearch::insideOfLiveAttempts(int n) const {
  const uint32_t everyNeighbour = (1u << n) - 1;
  uint32_t inside = 0;
  if (limits_.tunnelEntrance) {
    for (int k = 0; k < n; ++k)
      if (!mustFail(everyNeighbour & ~(1u << k), n)) inside |= 1u << k;
    return inside;
  }
  uint32_t reached[QVSector::kMaxOutWarps];
  uint32_t reaching = 0;
  uint32_t reachedByEach = everyNeighbour;
  for (int k = 0; k < n; ++k) {
    reached[k] = reach_[k] | 1u << k;
    reaching |= reach_[k];
    reachedByEach &= reached[k];
  }
  // In the core of the map each neighbour reaches every other.
  if (reachedByEach == everyNeighbour) return 0;
  if (reaching != 0)
    for (int via = 0; via < n; ++via)
      for (int k = 0; k < n; ++k)
        if (reached[k] >> via & 1u) reached[k] |= reached[via];
  for (int k = 0; k < n; ++k)
    if (reached[k] != everyNeighbour && (reached[k] & doomedMask_) == 0)
      inside |= 1u << k;
  return inside;
}

// Grows neighbour k's closure; false when it takes in a sector that ends a
// growth or outgrows closureLimit_. Notes in reach_[k] the other neighbours
// that it reaches, where it stops, as it stops at the entrance.
bool BubbleSearch::growClosure(uint16_t e, int k) {
  const SearchMap::Node& entrance = map_.node(e);
  attempt_ += 2;
  stamp_[e] = attempt_;
  for (int j = 0; j < entrance.outCount; ++j)
    if (j != k) stamp_[entrance.out[j]] = attempt_ + 1;
  closure_.assign(1, entrance.out[k]);
  stamp_[entrance.out[k]] = attempt_;
  for (size_t i = 0; i < closure_.size(); ++i) {
    fetchClosureAhead(i);
    const uint16_t cur = closure_[i];
    const SearchMap::Node& node = map_.node(cur);
    if (GrowthRule::endsGrowth(node)) return false;
    for (int w = 0; w < node.outCount; ++w) {
      if (!GrowthRule::followsOut(node, w)) continue;
      if (!drawIntoClosure(e, k, node.out[w])) return false;
    }
    const uint16_t* sources = map_.inSources(node);
    for (uint32_t w = 0; w < node.inCount; ++w) {
      const uint16_t source = sources[w];
      if (!rule_.drawsInWarps() && !isBlocked(source)) continue;
      if (!drawIntoClosure(e, k, source)) return false;
    }
  }
  return true;
}

// A closure can hold most of the map, its sectors all over memory. Its
// queue says which sectors come next: their nodes are asked for well ahead,
// and the stamps of their neighbours once the nodes are likely in, so that
// the fetches overlap instead of waiting in turn.
void BubbleSearch::fetchClosureAhead(size_t i) const {
  constexpr size_t kNodesAhead = 16;
  constexpr size_t kStampsAhead = 8;
  if (i + kNodesAhead < closure_.size())
    __builtin_prefetch(&map_.node(closure_[i + kNodesAhead]));
  if (i + kStampsAhead >= closure_.size()) return;
  const SearchMap::Node& node = map_.node(closure_[i + kStampsAhead]);
  for (int w = 0; w < node.outCount; ++w)
    __builtin_prefetch(&stamp_[node.out[w]]);
  const uint16_t* sources = map_.inSources(node);
  const uint32_t near =
      std::min<uint32_t>(node.inCount, SearchMap::kNearInWarps);
  for (uint32_t w = 0; w < near; ++w) __builtin_prefetch(&stamp_[sources[w]]);
}

// Adds s to neighbour k's closure, or notes it as reached when it is another
// neighbour of entrance e. False when the closure outgrows its limit or
// takes in a sector that fails as soon as it is processed: failing here
// already spares growing the closure any further.
bool BubbleSearch::drawIntoClosure(uint16_t e, int k, uint16_t s) {
  if (isMember(s)) return true;
  if (isBlocked(s)) {
    const SearchMap::Node& entrance = map_.node(e);
    for (int j = 0; j < entrance.outCount; ++j)
      if (entrance.out[j] == s) reach_[k] |= uint8_t(1u << j);
    return true;
  }
  if (GrowthRule::endsGrowth(map_.node(s))) return false;
  stamp_[s] = attempt_;
  closure_.push_back(s);
  return 1 + closure_.size() <= closureLimit_;
}

// With two entrances a growth records a bubble only when all but one of
// its members drawn in so far are processed. Its first member (the lowest
// neighbour inside) is then processed, and so is everything joined to it by
// two-way warps without passing the entrance or the one left: when an
// outside neighbour stays joined to it whichever one sector is left
// (PairCuts), the growth reaches that neighbour first and fails. False when
// PairCuts is not due yet, or the entrance warps to itself.
//
// Where warps in are drawn in, two paths over warps from an outside
// neighbour to the first member, with no inner sector in common, prove the
// same (Landmarks, once made): asked only for the attempts PairCuts
// leaves, and once for each pair of neighbours.
bool BubbleSearch::pruneByPairs(uint16_t e) {
  if (!pairProofsMade_) {
    // The last attempt grown stands for those before this entrance.
    sampledGrowth_ += memberCount_;
    ++samples_;
    if (!pairCutsDue() || !makePairProofs()) return false;
  }
  const SearchMap::Node& entrance = map_.node(e);
  for (int k = 0; k < entrance.outCount; ++k)
    if (entrance.out[k] == e) return false;
  if (pairs_ != nullptr)
    pairs_->joinedAt(e, joined_);
  else
    std::fill(joined_, joined_ + QVSector::kMaxOutWarps, uint8_t(0));
  std::fill(pathsAsked_, pathsAsked_ + QVSector::kMaxOutWarps, uint8_t(0));
  std::fill(chainAsked_, chainAsked_ + QVSector::kMaxOutWarps, uint8_t(0));
  std::fill(chainReached_, chainReached_ + QVSector::kMaxOutWarps, uint8_t(0));
  return true;
}

// Whether some neighbour of `blockedMask` reaches neighbour k of entrance e
// (the attempt's first member) by two paths (Landmarks), or the chain above
// it when it is the only neighbour inside (followChain). With more inside,
// the second is a member too unless it is the one sector left to process:
// it is enough that it is reached twice, and the first without passing it.
bool BubbleSearch::reachedTwice(uint16_t e, int k, uint32_t blockedMask) {
  if (landmarks_ == nullptr || !pathsPay()) return false;
  const SearchMap::Node& entrance = map_.node(e);
  const uint32_t inside = ((1u << entrance.outCount) - 1) & ~blockedMask;
  const uint32_t others = inside & (inside - 1);
  if (others == 0) {
    uint16_t target = entrance.out[k];
    switch (followChain(e, blockedMask, target)) {
      case Chain::kReachesOutside:
        return true;
      case Chain::kMayKeep:
        return false;
      case Chain::kBranches:
        break;
    }
    if (target != entrance.out[k])
      return reachedFrom(e, target, blockedMask, chainAsked_[k],
                         chainReached_[k]);
  }
  if (reachedFrom(e, entrance.out[k], blockedMask, pathsAsked_[k], joined_[k]))
    return true;
  if (others == 0) return false;
  // With n neighbours inside, the one bubble that a growth could record
  // with one of them left to process is its first n members, the last
  // neighbour left. Where that is too small to keep, each neighbour inside
  // is processed before anything is recorded, and any of them will do.
  if (!keepsCandidateOf(uint32_t(__builtin_popcount(inside)) - 1)) {
    for (uint32_t rest = others; rest != 0; rest &= rest - 1) {
      const int j = __builtin_ctz(rest);
      if (reachedFrom(e, entrance.out[j], blockedMask, pathsAsked_[j],
                      joined_[j]))
        return true;
    }
    return false;
  }
  const int second = __builtin_ctz(others);
  if (!reachedFrom(e, entrance.out[second], blockedMask, pathsAsked_[second],
                   joined_[second]))
    return false;
  for (uint32_t rest = blockedMask; rest != 0; rest &= rest - 1)
    if (landmarks_->reachesAround(entrance.out[__builtin_ctz(rest)],
                                  entrance.out[k], e, entrance.out[second]))
      return true;
  return false;
}

// On a map where two paths are seldom found (a tree has none), asking
// costs more than the attempts it spares: after kPathsTrial questions,
// the landmarks are asked on only while one in kPathsShare finds them.
bool BubbleSearch::pathsPay() const {
  return pathQuestions_ < kPathsTrial ||
         pathAnswers_ * kPathsShare >= pathQuestions_;
}

// Whether some neighbour of `blockedMask` reaches `target` twice: `asked`
// says which neighbours were asked for it at this entrance, `reached`
// which of those do.
bool BubbleSearch::reachedFrom(uint16_t e, uint16_t target,
                               uint32_t blockedMask, uint8_t& asked,
                               uint8_t& reached) {
  const SearchMap::Node& entrance = map_.node(e);
  for (uint32_t rest = blockedMask; rest != 0; rest &= rest - 1) {
    const int j = __builtin_ctz(rest);
    if (!(asked >> j & 1u)) {
      asked |= uint8_t(1u << j);
      ++pathQuestions_;
      if (landmarks_->reachesTwice(entrance.out[j], target, e)) {
        reached |= uint8_t(1u << j);
        ++pathAnswers_;
      }
    }
    if (reached >> j & 1u) return true;
  }
  return false;
}

// A growth from one neighbour t alone, where t has one sector warping into
// it besides the entrance, and that one only one, and so on, draws them in
// one at a time, each time with that one sector alone left to process: the
// bubbles it could record then are its first few members, too small to be
// kept. Then it is enough that the first sector of that chain with more
// warps in (left in `target`) is reached twice; and the attempt fails when
// the chain runs into an outside neighbour. A chain that closes, turns back
// on itself or runs longer than the smallest bubble kept may record a
// bubble.
BubbleSearch::Chain BubbleSearch::followChain(uint16_t e, uint32_t blockedMask,
                                              uint16_t& target) const {
  const SearchMap::Node& entrance = map_.node(e);
  constexpr uint32_t kLongest = 8;
  uint16_t chain[kLongest];
  for (uint32_t size = 1; size <= kLongest; ++size) {
    chain[size - 1] = target;
    const SearchMap::Node& node = map_.node(target);
    const uint16_t* sources = map_.inSources(node);
    uint16_t only = 0;
    uint32_t count = 0;
    for (uint32_t w = 0; w < node.inCount && count < 2; ++w)
      if (sources[w] != e) only = sources[w], ++count;
    if (count == 2) return Chain::kBranches;
    if (count == 0 || keepsCandidateOf(size)) return Chain::kMayKeep;
    for (uint32_t rest = blockedMask; rest != 0; rest &= rest - 1)
      if (entrance.out[__builtin_ctz(rest)] == only)
        return Chain::kReachesOutside;
    if (std::find(chain, chain + size, only) != chain + size)
      return Chain::kMayKeep;
    target = only;
  }
  return Chain::kMayKeep;
}

// Whether a growth with one sector left to process keeps the candidate of
// its first `size` members (considerCandidate, with two entrances).
bool BubbleSearch::keepsCandidateOf(uint32_t size) const {
  const double needed = double(limits_.entMultiplier) * 2.0;
  return size + 1 > limits_.minSectors && needed < double(size + 1);
}

// The attempts of entrance e in the usual order, each skipped when it
// holds no neighbour but barren ones (/f) inside, or its first member
// stays joined to a neighbour outside, or is reached twice from one. False
// when the prospect set is full.
bool BubbleSearch::prospectByPairs(uint16_t e, uint32_t barren) {
  const uint32_t everyNeighbour = (1u << map_.node(e).outCount) - 1;
  auto attempt = [&](uint32_t blockedMask) {
    const uint32_t inside = everyNeighbour & ~blockedMask;
    const int first = __builtin_ctz(inside);
    if ((inside & ~barren) == 0 || (joined_[first] & blockedMask) != 0 ||
        reachedTwice(e, first, blockedMask)) {
      skip(e, blockedMask);
      return true;
    }
    return tryAttempt(e, blockedMask);
  };
  if (limits_.tunnelEntrance) {
    for (uint32_t inside = 1; inside <= everyNeighbour; inside <<= 1)
      if (!attempt(everyNeighbour & ~inside)) return false;
    return true;
  }
  for (uint32_t mask = 1; mask < everyNeighbour; ++mask)
    if (!attempt(mask)) return false;
  return true;
}

bool BubbleSearch::pairCutsDue() const {
  return sampledGrowth_ > map_.count() / kPairCutsShare &&
         sampledGrowth_ > kPairCutsGrowth * samples_;
}

// Whether the attempt with the neighbours of `blockedMask` outside (of n)
// must fail, by the closures of the current entrance.
bool BubbleSearch::mustFail(uint32_t blockedMask, int n) const {
  if (!pruning_) return false;
  const uint32_t inside = ((1u << n) - 1) & ~blockedMask;
  if ((inside & doomedMask_) != 0) return true;
  for (uint32_t rest = inside; rest != 0; rest &= rest - 1)
    if ((reach_[__builtin_ctz(rest)] & blockedMask) != 0) return true;
  return false;
}

// Seeds a bubble at entrance e with the neighbours whose bit is clear in
// `blockedMask` inside and the others outside, then grows it. A seed that
// alone exceeds the size limit cannot become a bubble and is skipped.
//
// A sector may warp to itself, and so be one of its own neighbours. The
// entrance is always inside, whichever side its mask puts it on, so it is
// never drawn in as a neighbour: a bubble holding it twice would count and
// list it twice. An attempt left with the entrance alone has nothing to
// grow and is skipped.
bool BubbleSearch::tryAttempt(uint16_t e, uint32_t blockedMask) {
  attempt_ += 2;
  doomedGrowth_ = false;
  const SearchMap::Node& entrance = map_.node(e);
  sectors_[0] = e;
  memberCount_ = 1;
  backDoors_.clear();
  outsideInWarp_ = false;
  stamp_[e] = attempt_;
  uint32_t inside = 0;
  for (int k = 0; k < entrance.outCount; ++k)
    if (!(blockedMask >> k & 1u) && entrance.out[k] != e) ++inside;
  if (inside == 0 || 1 + inside > limits_.bubbleCapacity()) return true;
  for (int k = 0; k < entrance.outCount; ++k) {
    const uint16_t t = entrance.out[k];
    if (t == e) continue;
    if (!(blockedMask >> k & 1u))
      addMember(t);
    else
      stamp_[t] = attempt_ + 1;
  }
  return traverse_(*this);
}

// The size checks of the growth keep the bubble within its capacity.
void BubbleSearch::addMember(uint16_t s) {
  sectors_[memberCount_++] = s;
  stamp_[s] = attempt_;
}

// Grows the seeded bubble one member at a time, in the order members were
// drawn in, with one entrance. False only when the prospect set is full.
bool BubbleSearch::traverseBubble() {
  for (uint32_t cursor = 1; cursor < memberCount_; ++cursor) {
    fetchAfter(cursor);
    if (!addWarps(sectors_[cursor])) return true;
  }
  if (memberCount_ <= limits_.minSectors) return true;
  return keep(memberCount_) || reportFullSet();
}

// The same with several entrances: every member processed may close a
// candidate on the way, and the growth's candidates are handed over as one.
// With kCheckDoom, a long growth is checked when it has processed
// firstDoomCheck_ members (kFirstCoreCheck where the landmarks are made),
// and each time it has doubled since, and cut short when it can record
// nothing more.
template <bool kCheckDoom>
bool BubbleSearch::traverseWithCandidates() {
  bool room = true;
  uint32_t cursor = 1;
  uint32_t check = landmarks_ != nullptr ? kFirstCoreCheck : firstDoomCheck_;
  for (; cursor < memberCount_; ++cursor) {
    fetchAfter(cursor);
    if (!addWarps(sectors_[cursor])) break;
    if (!considerCandidate(cursor)) {
      room = false;
      break;
    }
    if (kCheckDoom && cursor == check) {
      // A checked build grows on, and stops if the growth records more.
      if (doomedByNow(cursor)) doomedGrowth_ = true;
      if (doomedGrowth_ && !kCheckPruning) break;
      check *= 2;
    }
  }
  // The growth closed when every member drawn in was processed.
  if (room && cursor == memberCount_ && memberCount_ > limits_.minSectors)
    room = keep(memberCount_);
  prospects_.endGrowth();
  return room || reportFullSet();
}

// Growths are checked for doom once the last attempts of one entrance in
// kLongGrowthShare, and of kLongGrowths at least, have run past the first
// check (where growths stop within a few dozen members, a test at every
// step would cost more than it spares), and while the checks pay; or at
// once after a growth over a kHugeGrowthShare-th of the map, which alone
// costs more than the checks could. Entrance e is about to be tried.
void BubbleSearch::noteLongGrowth(uint16_t e) {
  ++longGrowths_;
  const bool huge = uint64_t(memberCount_) * kHugeGrowthShare > map_.count();
  if ((longGrowths_ >= kLongGrowths || huge) &&
      longGrowths_ * kLongGrowthShare >= e)
    growthsLong_ = true;
  checkDoomWhilePaying();
}

void BubbleSearch::checkDoomWhilePaying() {
  traverse_ = doomChecksPay() ? growChecked : growUnchecked;
}

bool BubbleSearch::doomChecksPay() const {
  return growthsLong_ &&
         (doomChecks_ < kDoomTrial || doomsFound_ * kPathsShare >= doomChecks_);
}

// Once every member but at most maxEntrances - 1 is processed (as a growth
// needs to record a bubble), every sector that reaches a processed member
// without passing the entrance or those left is a member too. So when an
// outside neighbour reaches maxEntrances different members by paths with
// no sector in common, however the ones left are chosen, one path reaches
// a processed member around them: before the growth can record anything
// more it draws that neighbour in and fails.
bool BubbleSearch::doomedByNow(uint32_t cursor) {
  if (landmarks_ != nullptr && doomedByCore(cursor)) return true;
  if (cursor < kFirstWalkCheck) return false;
  if (cursor < firstDoomCheck_) return doomedByWalks();
  if (paths_ == nullptr) paths_ = std::make_unique<TwoPaths>(map_);
  ++doomChecks_;
  const uint16_t e = sectors_[0];
  const SearchMap::Node& entrance = map_.node(e);
  bool doomed = false;
  for (int k = 0; k < entrance.outCount && !doomed; ++k) {
    const uint16_t b = entrance.out[k];
    doomed =
        isBlocked(b) && paths_->reachesSetApart(b, e, stamp_.data(), attempt_,
                                                limits_.maxEntrances);
  }
  doomsFound_ += doomed;
  checkDoomWhilePaying();
  if (landmarksDue()) landmarks_ = std::make_unique<Landmarks>(map_);
  return doomed;
}

// Once the landmarks are made, a blocked neighbour that reaches their core
// around the entrance however one more sector is removed dooms a growth
// that has processed a member of the core, or drawn in two: a bubble is
// recorded with one member left to process at most, and by then every
// sector that reaches a processed member around the entrance and that one
// is drawn in.
bool BubbleSearch::doomedByCore(uint32_t cursor) {
  uint32_t inCore = 0;
  bool processed = false;
  for (uint32_t k = 1; k < memberCount_ && !processed && inCore < 2; ++k) {
    if (!landmarks_->inCore(sectors_[k])) continue;
    ++inCore;
    processed = k <= cursor;
  }
  if (!processed && inCore < 2) return false;
  const uint16_t e = sectors_[0];
  const SearchMap::Node& entrance = map_.node(e);
  for (int k = 0; k < entrance.outCount; ++k) {
    const uint16_t b = entrance.out[k];
    if (isBlocked(b) && landmarks_->reachesCoreTwice(b, e)) return true;
  }
  return false;
}

// Before a growth is large enough for searches to meet it cheaply, the
// landmarks (once made, with two entrances) read two paths apart to its
// members off their walks: they may end at the first member, which is
// processed.
bool BubbleSearch::doomedByWalks() {
  const uint16_t e = sectors_[0];
  const SearchMap::Node& entrance = map_.node(e);
  for (int k = 0; k < entrance.outCount; ++k) {
    const uint16_t b = entrance.out[k];
    if (isBlocked(b) &&
        landmarks_->reachesSetTwice(b, sectors_[1], e, stamp_.data(), attempt_))
      return true;
  }
  return false;
}

// Once attempts prove costly (pairCutsDue), PairCuts is made where some
// warp is two-way. On a map without, where it would have nothing to say,
// the landmarks are made too once the attempts sampled have drawn in
// kLandmarksGrowth times as many sectors as the map has, about what the
// landmarks cost: attempts cut short by a small size limit are never
// checked for doom part way, which makes them due otherwise. True once
// either is made.
bool BubbleSearch::makePairProofs() {
  if (!pairsTried_ && PairCuts::canJoin(map_))
    pairs_ = std::make_unique<PairCuts>(map_);
  pairsTried_ = true;
  if (pairs_ == nullptr && landmarks_ == nullptr &&
      sampledGrowth_ > kLandmarksGrowth * map_.count())
    landmarks_ = std::make_unique<Landmarks>(map_);
  pairProofsMade_ = pairs_ != nullptr || landmarks_ != nullptr;
  return pairProofsMade_;
}

// Each growth found doomed part way with two entrances is one that the
// landmarks might have spared before it began; they cost some sixteen
// passes over the map, about what a sixty-fourth of the map's sectors in
// doomed growths costs, and spare nearly every growth after them where
// their core is large, so they are made once such growths number a
// kLandmarksShare-th of the map.
bool BubbleSearch::landmarksDue() const {
  return limits_.maxEntrances == 2 && landmarks_ == nullptr &&
         doomsFound_ * kLandmarksShare > map_.count();
}

// The next member's in-warps are fetched while member `cursor` is processed
// (its node was fetched when it was drawn in, and holds them unless there
// are many).
void BubbleSearch::fetchAfter(uint32_t cursor) const {
  if (cursor + 1 < memberCount_)
    __builtin_prefetch(map_.inSources(map_.node(sectors_[cursor + 1])));
}

// Adds the bubble of the current growth whose entrances are the primary
// one and the members from `frontier` on to the prospects; with /f only
// when it is fake. False only when the prospect set is full.
bool BubbleSearch::keep(uint32_t frontier) {
  if (kCheckPruning && doomedGrowth_) {
    std::fprintf(stderr,
                 "zarnook: a growth at entrance %u found doomed records a "
                 "bubble\n",
                 unsigned(sectors_[0]));
    std::abort();
  }
  if (!limits_.bogusBubbles)
    return limits_.maxEntrances > 1
               ? prospects_.addCandidate(
                     sectors_.data(), memberCount_, frontier, backDoors_.data(),
                     uint32_t(backDoors_.size()), outsideInWarp_)
               : prospects_.addGrowth(
                     sectors_.data(), memberCount_, frontier, backDoors_.data(),
                     uint32_t(backDoors_.size()), outsideInWarp_);
  std::vector<uint16_t> entrances(1, sectors_[0]);
  entrances.insert(entrances.end(), sectors_.begin() + frontier,
                   sectors_.begin() + memberCount_);
  const QVBubble bubble(sectors_.data(), memberCount_, entrances.data(),
                        uint32_t(entrances.size()), backDoors_.data(),
                        uint32_t(backDoors_.size()), outsideInWarp_);
  return !bubble.isBogusIn(table_) || prospects_.add(bubble);
}

// Processes member `cur` by the growth rule. False when the bubble cannot
// be valid: the member ends the growth, or the bubble would grow past the
// size limit or reach an outside neighbour of the entrance.
bool BubbleSearch::addWarps(uint16_t cur) {
  const SearchMap::Node& node = map_.node(cur);
  const uint32_t limit = limits_.bubbleCapacity();
  if (GrowthRule::endsGrowth(node)) return false;
  if (memberCount_ + node.outCount > limit) return false;
  // Locals, so that the stores below need not be assumed to change them.
  // The count is stored back only on success: a failed growth is dropped.
  uint16_t* const members = sectors_.data();
  uint32_t count = memberCount_;
  uint32_t* const stamp = stamp_.data();
  const uint32_t member = attempt_;
  const uint32_t blocked = attempt_ + 1;
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t t = node.out[k];
    if (!GrowthRule::followsOut(node, k)) {
      backDoors_.push_back(cur);
    } else if (stamp[t] != member) {
      if (stamp[t] == blocked) return false;
      stamp[t] = member;
      members[count++] = t;
      __builtin_prefetch(&map_.node(t));  // read when its turn comes
    }
  }
  if (count + node.inCount > limit) return false;
  const uint16_t* sources = map_.inSources(node);
  const bool flagOnly = !rule_.drawsInWarps();
  for (uint32_t k = 0; k < node.inCount; ++k) {
    const uint16_t source = sources[k];
    if (stamp[source] == member) continue;
    if (stamp[source] == blocked) return false;
    if (flagOnly) {
      outsideInWarp_ = true;
    } else {
      stamp[source] = member;
      members[count++] = source;
      __builtin_prefetch(&map_.node(source));
    }
  }
  memberCount_ = count;
  return true;
}

// With several entrances allowed, the members processed so far (entries 0
// to `cursor`) can form a bubble whose entrances are the primary one and the
// unprocessed frontier, when it is large enough for its entrance count.
// False only when the prospect set is full.
bool BubbleSearch::considerCandidate(uint32_t cursor) {
  const uint32_t total = memberCount_;
  if (cursor + 1 <= limits_.minSectors) return true;
  if (total - 1 - cursor >= limits_.maxEntrances) return true;
  const uint32_t entrances = total - cursor;
  const double needed = double(limits_.entMultiplier) * double(entrances);
  if (!(needed < double(cursor + 1))) return true;
  return keep(cursor + 1);
}

bool BubbleSearch::reportFullSet() const {
  writeHeldProgress();
  std::printf(
      "\n\nMaximum bubbles (%lu) exceeded, terminating search.\n\n"
      "Either adjust parameters to find less bubbles, or use the\n"
      "/R switch to reserve more storage.\n",
      static_cast<unsigned long>(limits_.maxBubbles));
  std::fflush(stdout);
  return false;
}
