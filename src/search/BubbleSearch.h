// The bubble search: tries every sector of the map as the primary entrance
// of a bubble and records what it finds in a prospect set.
//
// For each entrance it chooses which out-warp neighbours lie inside (subset
// mode: every split leaving at least one neighbour on each side; tunnel
// mode: one neighbour inside, the rest outside) and grows the bubble
// breadth-first from the inside ones by the growth rule (GrowthRule). A
// growth that closes on itself is a bubble.
// With several entrances allowed, the growth also records the bubbles whose
// extra entrances are its unprocessed frontier, and a long growth is cut
// short once it can record nothing more.
//
// Also defines the sector table's entry point findBubbles, where the run's
// settings become the search's limits.
#ifndef ZARNOOK_SEARCH_BUBBLESEARCH_H
#define ZARNOOK_SEARCH_BUBBLESEARCH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "map/QVSector.h"
#include "search/GrowthRule.h"
#include "search/Landmarks.h"
#include "search/PairCuts.h"
#include "search/QVBubble.h"
#include "search/SearchLimits.h"
#include "search/SearchMap.h"
#include "search/TwoPaths.h"
#include "search/TwoWayCuts.h"
#include "search/WarpCuts.h"

class BubbleSearch {
 public:
  // The table must have its one-way flags set; the search reads it and
  // records what it finds in `prospects` within `limits`.
  BubbleSearch(const QVSectorArray& table, const SearchLimits& limits,
               QVBubbleSet& prospects);

  // Runs the whole search over every sector of the map, showing progress
  // as it goes. Stops early on a space key or when the prospect set is
  // full, after printing the full-set message.
  void run();

 private:
  // Starts fetching what pruning at entrance e will read: its neighbours
  // lie all over memory.
  void fetchNeighbours(uint16_t e) const;
  bool prospectEntrance(uint16_t e);
  bool tryAttempt(uint16_t e, uint32_t blockedMask);
  void skip(uint16_t e, uint32_t blockedMask);
  bool skipEvery(uint16_t e, int n);
  uint32_t barrenNeighbours(uint16_t e);
  void pruneByClosures(uint16_t e, uint32_t barren);
  uint64_t largeClosure() const;
  bool warpCutsDue() const;
  uint64_t closureLimit() const;
  bool growClosure(uint16_t e, int k);
  void fetchClosureAhead(size_t i) const;
  bool drawIntoClosure(uint16_t e, int k, uint16_t s);
  uint32_t insideOfLiveAttempts(int n) const;
  bool mustFail(uint32_t blockedMask, int n) const;
  bool pairCutsDue() const;
  bool pruneByPairs(uint16_t e);
  bool makePairProofs();
  bool reachedTwice(uint16_t e, int k, uint32_t blockedMask);
  bool reachedFrom(uint16_t e, uint16_t target, uint32_t blockedMask,
                   uint8_t& asked, uint8_t& reached);
  bool pathsPay() const;
  enum class Chain { kBranches, kReachesOutside, kMayKeep };
  Chain followChain(uint16_t e, uint32_t blockedMask, uint16_t& target) const;
  bool keepsCandidateOf(uint32_t size) const;
  bool prospectByPairs(uint16_t e, uint32_t barren);
  void addMember(uint16_t s);
  bool isMember(uint16_t s) const { return stamp_[s] == attempt_; }
  bool isBlocked(uint16_t s) const { return stamp_[s] == attempt_ + 1; }
  bool traverseBubble();
  template <bool kCheckDoom>
  bool traverseWithCandidates();
  // The ways of growing an attempt that traverse_ may name.
  static bool growAlone(BubbleSearch& s) { return s.traverseBubble(); }
  static bool growUnchecked(BubbleSearch& s) {
    return s.traverseWithCandidates<false>();
  }
  static bool growChecked(BubbleSearch& s) {
    return s.traverseWithCandidates<true>();
  }
  void noteLongGrowth(uint16_t e);
  void checkDoomWhilePaying();
  bool doomChecksPay() const;
  bool landmarksDue() const;
  bool doomedByNow(uint32_t cursor);
  bool doomedByCore(uint32_t cursor);
  bool doomedByWalks();
  void fetchAfter(uint32_t cursor) const;
  bool addWarps(uint16_t cur);
  bool considerCandidate(uint32_t cursor);
  bool keep(uint32_t frontier);
  bool reportFullSet() const;

  const SearchLimits limits_;
  const GrowthRule rule_;
  const QVSectorArray& table_;  // for the fake-bubble test of /f
  const SearchMap map_;
  QVBubbleSet& prospects_;
  // The bubble being grown: its sectors in the order they were drawn in
  // (the primary entrance first), its back doors, and whether a sector
  // outside warps into it (/f). The sector list is allocated at full size
  // once, with or without /g: it is the only bubble that grows.
  std::vector<uint16_t> sectors_;  // the first memberCount_ entries
  uint32_t memberCount_ = 0;
  std::vector<uint16_t> backDoors_;
  bool outsideInWarp_ = false;
  // Each sector carries a stamp naming the last attempt that drew it in or
  // blocked it, so that no test scans a list and no attempt clears
  // anything: attempt_ for a member of the current attempt, attempt_ + 1
  // for an outside neighbour of its entrance.
  std::vector<uint32_t> stamp_;
  uint32_t attempt_ = 0;

  // Single-entrance pruning: cuts_ is present only when the search may
  // skip attempts that must fail, and pruning_ says whether it does for
  // the current entrance. Per neighbour k of that entrance:
  // bit k of doomedMask_ when no growth with k inside can succeed,
  // reach_[k] the other neighbours (as bits) that such a growth must hold
  // too.
  std::unique_ptr<TwoWayCuts> cuts_;
  // With /f: the two-way parts counting the sectors entered one way.
  std::unique_ptr<TwoWayCuts> entered_;
  // Made only without /f, and only once closures have proved costly.
  std::unique_ptr<WarpCuts> warps_;
  // Sectors drawn so far into closures that WarpCuts might have spared.
  uint64_t closureWork_ = 0;
  uint64_t closureLimit_ = 0;  // of the closure being grown
  bool pruning_ = false;
  uint32_t doomedMask_ = 0;
  uint8_t reach_[QVSector::kMaxOutWarps] = {};
  std::vector<uint16_t> closure_;

  // Two-entrance pruning: pairs_ and landmarks_ are made only with two
  // entrances, pairs_ once attempts have proved costly where the map has
  // two-way warps, landmarks_ once growths have been found doomed part
  // way (landmarksDue); pairing_ says whether they prune the current
  // entrance. joined_[k]: the neighbours that stay joined to neighbour k
  // (PairCuts::joinedAt) or reach it twice (Landmarks), of those asked as
  // pathsAsked_[k] says; chainReached_[k] and chainAsked_[k] the same for
  // the chain above neighbour k (followChain).
  std::unique_ptr<PairCuts> pairs_;
  std::unique_ptr<Landmarks> landmarks_;
  uint64_t sampledGrowth_ = 0;  // the sizes of attempts sampled so far
  uint64_t samples_ = 0;
  bool pairsTried_ = false;      // whether PairCuts was made if it could be
  bool pairProofsMade_ = false;  // PairCuts or the landmarks
  bool pairing_ = false;
  uint8_t joined_[QVSector::kMaxOutWarps] = {};
  uint8_t pathsAsked_[QVSector::kMaxOutWarps] = {};
  uint8_t chainReached_[QVSector::kMaxOutWarps] = {};
  uint8_t chainAsked_[QVSector::kMaxOutWarps] = {};
  uint64_t pathQuestions_ = 0;  // questions put to landmarks_,
  uint64_t pathAnswers_ = 0;    // and those answered yes

  // Checks, part way through a long growth with several entrances, that it
  // can record nothing more (doomedByNow), by paths_ (made on the first),
  // and by landmarks_ early in a growth where they are made; made while
  // doomChecksPay says.
  std::unique_ptr<TwoPaths> paths_;
  bool growthsLong_ = false;   // as noteLongGrowth decides
  bool doomedGrowth_ = false;  // the current growth, checked on (checked build)
  uint64_t longGrowths_ = 0;   // last attempts past firstDoomCheck_
  uint64_t doomChecks_ = 0;
  uint64_t doomsFound_ = 0;
  // The growth size of the first check; never where the settings allow
  // none.
  uint32_t firstDoomCheck_ = 32;
  // How attempts are grown: with one entrance, or with several, checked for
  // doom or not. Called through a pointer, chosen when the checks start or
  // stop: most growths are a few steps, and a test of every attempt costs
  // more than the call.
  bool (*traverse_)(BubbleSearch&) = growAlone;
};

#endif
