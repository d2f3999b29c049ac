// The graph of all warps cut at one sector: WarpCuts may say that one sector
// reaches another without passing the removed one only when a walk over the
// map finds such a route, and it must say so for nearly every such pair of
// sectors that lie in one strongly connected part of the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestSupport.h"
#include "map/QVSector.h"
#include "search/SearchMap.h"
#include "search/WarpCuts.h"

namespace {

class WarpCutsTest : public testing::Test {
 protected:
  void newMap(uint16_t total) { map_.rebuild(total); }

  void warp(uint16_t from, uint16_t to) {
    QVSector& source = map_.sector(from);
    if (source.outCount() < QVSector::kMaxOutWarps || source.hasOutWarp(to))
      map_.addWarp(from, to);
  }

  // Every sector that `from` reaches over warps without passing `removed`.
  std::vector<bool> reachable(uint16_t from, uint16_t removed) const {
    const QVSectorArray& map = map_;
    std::vector<bool> seen(size_t(map.count()) + 1, false);
    std::vector<uint16_t> queue{from};
    seen[from] = true;
    for (size_t i = 0; i < queue.size(); ++i) {
      const QVSector& s = map.sector(queue[i]);
      for (int k = 0; k < s.outCount(); ++k) {
        const uint16_t t = s.outWarp(k).sector;
        if (t == removed || seen[t]) continue;
        seen[t] = true;
        queue.push_back(t);
      }
    }
    return seen;
  }

  struct Tally {
    int said = 0;      // reaches() said yes
    int reached = 0;   // the walk found a route, within one strong part
    int answered = 0;  // of those, reaches() said yes
  };

  // Asks about every ordered pair of distinct sectors, with every other
  // sector removed, and checks every yes against a walk over the map.
  Tally askEverything() const {
    const uint16_t total = map_.count();
    const SearchMap map(map_, false);
    const WarpCuts cuts(map);
    std::vector<std::vector<bool>> whole;
    for (uint32_t s = 0; s <= total; ++s)
      whole.push_back(s == 0 ? std::vector<bool>() : reachable(uint16_t(s), 0));
    Tally tally;
    for (uint32_t e = 1; e <= total; ++e) {
      for (uint32_t from = 1; from <= total; ++from) {
        if (from == e) continue;
        const std::vector<bool> routes = reachable(uint16_t(from), uint16_t(e));
        for (uint32_t to = 1; to <= total; ++to) {
          if (to == e || to == from) continue;
          const bool said =
              cuts.reaches(uint16_t(from), uint16_t(to), uint16_t(e));
          if (said) {
            ++tally.said;
            EXPECT_TRUE(routes[to])
                << from << " reaches " << to << " without " << e << "?";
          }
          if (routes[to] && whole[to][from]) {
            ++tally.reached;
            tally.answered += said;
          }
        }
      }
    }
    return tally;
  }

  QVSectorArray map_;
};

// Random maps: most warps one-way, a few two-way, some sectors with no
// warps out, so that the map has strong parts of many sizes and sectors
// upstream of them.
TEST_F(WarpCutsTest, EveryYesIsARouteOnRandomMaps) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testsupport::Random random(seed);
    const uint16_t total = uint16_t(30 + seed * 5);
    newMap(total);
    for (uint32_t s = 1; s <= total; ++s) {
      const uint64_t warps = random.below(4);
      for (uint64_t k = 0; k < warps; ++k) {
        const uint16_t t = uint16_t(1 + random.below(total));
        warp(uint16_t(s), t);
        if (random.below(5) == 0) warp(t, uint16_t(s));
      }
    }
    const Tally tally = askEverything();
    EXPECT_GT(tally.said, 1000);
    // The unanswered pairs are those both cut off from the root of their
    // strong part by the removed sector, on the same side: few.
    EXPECT_GT(tally.answered, tally.reached * 9 / 10);
  }
}

// A ring with chords in both directions stays strongly connected whatever
// single sector is removed, so every pair is answered, the root of the ring
// (one sector, whichever it is) removed too.
TEST_F(WarpCutsTest, AnswersEveryPairWhereNoSectorIsACut) {
  const uint16_t total = 40;
  newMap(total);
  for (uint32_t s = 1; s <= total; ++s) {
    warp(uint16_t(s), uint16_t(s % total + 1));
    warp(uint16_t(s), uint16_t((s + 2) % total + 1));
  }
  const SearchMap map(map_, false);
  const WarpCuts cuts(map);
  int unanswered = 0;
  for (uint32_t e = 1; e <= total; ++e) {
    bool all = true;
    for (uint32_t from = 1; from <= total; ++from)
      for (uint32_t to = 1; to <= total; ++to)
        if (from != e && to != e && from != to)
          all = all && cuts.reaches(uint16_t(from), uint16_t(to), uint16_t(e));
    unanswered += !all;
  }
  EXPECT_EQ(0, unanswered);
}

// Two rings that reach each other only through sector 1, the root of the
// whole: with it removed, each ring still answers for its own pairs, and
// never for a pair across.
TEST_F(WarpCutsTest, AnswersWithinWhatIsLeftWhenTheRootIsRemoved) {
  newMap(7);
  for (uint16_t s : {2, 3, 5, 6}) warp(s, uint16_t(s + 1));
  warp(4, 2);
  warp(7, 5);
  warp(1, 2);
  warp(4, 1);
  warp(1, 5);
  warp(7, 1);
  const SearchMap map(map_, false);
  const WarpCuts cuts(map);
  EXPECT_TRUE(cuts.reaches(2, 4, 1));
  EXPECT_TRUE(cuts.reaches(4, 3, 1));
  EXPECT_TRUE(cuts.reaches(7, 6, 1));
  EXPECT_FALSE(cuts.reaches(2, 6, 1));
  EXPECT_FALSE(cuts.reaches(6, 2, 1));
  EXPECT_TRUE(cuts.reaches(5, 2, 3));
  EXPECT_FALSE(cuts.reaches(2, 4, 3));
}

// A chain of one-way warps into a ring: the chain is upstream of the ring,
// each of its sectors a part of its own. The last chain sector warps
// straight into the ring; the ones before it are not answered.
TEST_F(WarpCutsTest, LooksOneWarpAheadIntoAStrongPart) {
  newMap(8);
  for (uint16_t s : {4, 5, 6}) warp(s, uint16_t(s + 1));
  warp(7, 4);
  warp(1, 2);
  warp(2, 3);
  warp(3, 4);
  const SearchMap map(map_, false);
  const WarpCuts cuts(map);
  EXPECT_TRUE(cuts.reaches(3, 6, 8));
  EXPECT_TRUE(cuts.reaches(3, 4, 8));
  EXPECT_FALSE(cuts.reaches(2, 6, 8));
  EXPECT_FALSE(cuts.reaches(6, 3, 8));
}

}  // namespace
