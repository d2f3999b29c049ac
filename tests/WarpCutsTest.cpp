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

// On a map that is one strong part, found from sector 1 first, sector 1 is
// its root, and the answers are exact: with another sector e removed, j
// reaches t when j still reaches the root and the root still reaches t,
// or j warps to t or to a sector for which that holds; with the root
// removed, when j and t still reach each other (or j warps to t, or to a
// sector that still reaches t and back). A ring through every sector keeps
// the map one part and makes the search paths long.
TEST_F(WarpCutsTest, AnswersExactlyOnAStrongMap) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testsupport::Random random(seed);
    const uint16_t total = 120;
    newMap(total);
    for (uint32_t s = 1; s <= total; ++s) {
      warp(uint16_t(s), uint16_t(s % total + 1));
      for (int k = 0; k < 2; ++k)
        warp(uint16_t(s), uint16_t(1 + random.below(total)));
    }
    const QVSectorArray& table = map_;
    const SearchMap map(table, false);
    const WarpCuts cuts(map);
    for (uint32_t e = 1; e <= total; ++e) {
      std::vector<std::vector<bool>> routes(size_t(total) + 1);
      for (uint32_t s = 1; s <= total; ++s)
        if (s != e) routes[s] = reachable(uint16_t(s), uint16_t(e));
      auto within = [&](uint32_t from, uint32_t to) {
        if (e == 1) return bool(routes[from][to] && routes[to][from]);
        return bool(routes[from][1] && routes[1][to]);
      };
      for (uint32_t j = 1; j <= total; ++j) {
        if (j == e) continue;
        const QVSector& source = table.sector(uint16_t(j));
        for (uint32_t t = 1; t <= total; ++t) {
          if (t == e || t == j) continue;
          bool expected = within(j, t);
          for (int k = 0; k < source.outCount(); ++k) {
            const uint16_t next = source.outWarp(k).sector;
            if (next == t || (next != e && next != j && within(next, t)))
              expected = true;
          }
          ASSERT_EQ(expected,
                    cuts.reaches(uint16_t(j), uint16_t(t), uint16_t(e)))
              << j << " to " << t << " without " << e;
        }
      }
    }
  }
}

// A map like a random universe whose warps are all one-way: three out of
// every sector, one strong part of nearly the whole map, with long search
// paths. For sampled sectors removed (sector 1, where the search for parts
// starts and so their root, among them), every yes about the removed
// sector's neighbours and sampled others is a route, and nearly every
// route between two sectors of one strong part is answered.
TEST_F(WarpCutsTest, AnswersOnALargeOneWayMap) {
  const uint16_t total = 3000;
  testsupport::Random random(7);
  newMap(total);
  for (uint32_t s = 1; s <= total; ++s)
    for (int k = 0; k < 3; ++k)
      warp(uint16_t(s), uint16_t(1 + random.below(total)));
  const SearchMap map(map_, false);
  const WarpCuts cuts(map);
  int said = 0, reached = 0, answered = 0;
  for (int sample = 0; sample < 12; ++sample) {
    const uint16_t e = sample == 0 ? 1 : uint16_t(1 + random.below(total));
    std::vector<uint16_t> ends;
    const QVSector& removed = map_.sector(e);
    for (int k = 0; k < removed.outCount(); ++k)
      ends.push_back(removed.outWarp(k).sector);
    for (int k = 0; k < 40; ++k)
      ends.push_back(uint16_t(1 + random.below(total)));
    std::vector<std::vector<bool>> whole;
    for (uint16_t to : ends) whole.push_back(reachable(to, 0));
    for (uint16_t from : ends) {
      if (from == e) continue;
      const std::vector<bool> routes = reachable(from, e);
      for (size_t t = 0; t < ends.size(); ++t) {
        const uint16_t to = ends[t];
        if (to == e || to == from) continue;
        const bool yes = cuts.reaches(from, to, e);
        said += yes;
        EXPECT_TRUE(!yes || routes[to])
            << from << " reaches " << to << " without " << e << "?";
        if (routes[to] && whole[t][from]) {
          ++reached;
          answered += yes;
        }
      }
    }
  }
  EXPECT_GT(said, 1000);
  EXPECT_GT(answered, reached * 9 / 10);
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
