// Whether a sector reaches another (or a set of sectors) over warps,
// without a third, however one more sector is removed, read off walks
// through landmarks and their core. Said yes must be certain: on random maps,
// mostly one-way, every yes is checked against every removal by a plain search.
// And the small cases must come out right: a warp straight there, two paths
// apart, two paths through one sector, a single path.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "search/Landmarks.h"
#include "search/SearchMap.h"

namespace {

TEST(Landmarks, ReachedTwiceSurvivesAnyOneMoreRemoval) {
  const int oneWayPercents[] = {100, 80, 40};
  int yes = 0;
  int no = 0;
  for (const int oneWay : oneWayPercents) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(testing::Message() << oneWay << "% one-way, seed " << seed);
      testsupport::Random random(seed);
      QVSectorArray map;
      testsupport::buildRandomMap(map, random, oneWay);
      const uint16_t total = map.count();
      const SearchMap searchMap(map, false);
      Landmarks paths(searchMap);
      for (uint16_t removed = 1; removed <= total; ++removed) {
        for (uint16_t from = 1; from <= total; ++from) {
          for (uint16_t to = 1; to <= total; ++to) {
            if (from == to || from == removed || to == removed) continue;
            if (!paths.reachesTwice(from, to, removed)) {
              ++no;
              continue;
            }
            ++yes;
            for (uint16_t q = 1; q <= total; ++q) {
              if (q == from || q == to || q == removed) continue;
              ASSERT_TRUE(
                  testsupport::reachesWithout(map, from, to, removed, q, false))
                  << from << " to " << to << " without " << removed
                  << " is cut by " << q;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(yes, 5000);
  EXPECT_GT(no, 5000);
}

// Walks to a set: with two said to be apart, the set is still reached
// however one more sector but `to` (one of the set) is removed.
TEST(Landmarks, ReachedSetTwiceSurvivesAnyOneMoreRemoval) {
  int yes = 0;
  int no = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testsupport::Random random(seed);
    QVSectorArray map;
    testsupport::buildRandomMap(map, random, int(60 + 10 * (seed % 5)));
    const uint16_t total = map.count();
    const SearchMap searchMap(map, false);
    Landmarks paths(searchMap);
    for (uint32_t round = 0; round < 200; ++round) {
      // A set of a few sectors, `to` among them, and two outside it.
      std::vector<uint32_t> stamps(total + 1u, 0);
      const uint32_t mark = round + 1;
      const uint16_t to = uint16_t(1 + random.below(total));
      stamps[to] = mark;
      for (int k = 0; k < 1 + int(random.below(5)); ++k)
        stamps[1 + random.below(total)] = mark;
      const uint16_t from = uint16_t(1 + random.below(total));
      const uint16_t removed = uint16_t(1 + random.below(total));
      if (from == removed || stamps[from] == mark || stamps[removed] == mark)
        continue;
      if (!paths.reachesSetTwice(from, to, removed, stamps.data(), mark)) {
        ++no;
        continue;
      }
      ++yes;
      // `to` is never the one cut.
      for (uint16_t q = 1; q <= total; ++q) {
        if (q == from || q == removed || q == to) continue;
        ASSERT_TRUE(testsupport::reachesSetWithout(map, from, stamps, mark,
                                                   removed, {q}))
            << from << " without " << removed << " is cut by " << q;
      }
    }
  }
  EXPECT_GT(yes, 200);
  EXPECT_GT(no, 200);
}

// Maps like the all-one-way universe, three warps out of every sector, a
// share of them with a warp back: most sectors join the core, no two
// sectors removed cut one sector of it off from another, and what is read
// off the core (reached twice, the core reached twice) holds against
// every removal.
TEST(Landmarks, CoreHoldsAgainstAnyTwoRemovals) {
  int coreSectors = 0;
  int checkedPairs = 0;
  int yes = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testsupport::Random random(seed);
    QVSectorArray map;
    const uint16_t total = uint16_t(50 + random.below(20));
    map.rebuild(total);
    for (uint16_t s = 1; s <= total; ++s) {
      while (map.sector(s).outCount() < 3) {
        const uint16_t t = uint16_t(1 + random.below(total));
        if (t == s || map.sector(s).hasOutWarp(t)) continue;
        map.addWarp(s, t);
        if (seed % 2 == 0 && random.below(4) == 0 &&
            map.sector(t).outCount() < QVSector::kMaxOutWarps &&
            !map.sector(t).hasOutWarp(s))
          map.addWarp(t, s);
      }
    }
    testsupport::setOneWayStatusQuietly(map);
    const SearchMap searchMap(map, false);
    Landmarks paths(searchMap);
    std::vector<uint16_t> core;
    for (uint16_t s = 1; s <= total; ++s)
      if (paths.inCore(s)) core.push_back(s);
    coreSectors += int(core.size());
    for (int round = 0; round < 30 && core.size() >= 2; ++round) {
      const uint16_t a = core[random.below(core.size())];
      const uint16_t b = core[random.below(core.size())];
      if (a == b) continue;
      ++checkedPairs;
      for (uint16_t x = 1; x <= total; ++x) {
        for (uint16_t y = uint16_t(x + 1); y <= total; ++y) {
          if (x == a || x == b || y == a || y == b) continue;
          ASSERT_TRUE(testsupport::reachesWithout(map, a, b, x, y, false))
              << a << " to " << b << " is cut by " << x << " and " << y;
        }
      }
    }
    for (int round = 0; round < 300; ++round) {
      const uint16_t from = uint16_t(1 + random.below(total));
      const uint16_t to = uint16_t(1 + random.below(total));
      const uint16_t removed = uint16_t(1 + random.below(total));
      if (from == to || from == removed || to == removed) continue;
      const bool twice = paths.reachesTwice(from, to, removed);
      const bool core =
          paths.inCore(to) && paths.reachesCoreTwice(from, removed);
      if (!twice && !core) continue;
      ++yes;
      for (uint16_t q = 1; q <= total; ++q) {
        if (q == from || q == to || q == removed) continue;
        ASSERT_TRUE(
            testsupport::reachesWithout(map, from, to, removed, q, false))
            << from << " to " << to << " without " << removed << " is cut by "
            << q << (core ? " (by the core)" : "");
      }
    }
  }
  EXPECT_GT(coreSectors, 100);
  EXPECT_GT(checkedPairs, 100);
  EXPECT_GT(yes, 500);
}

// 1 -> 2 straight; 1 -> 3 -> 5 and 1 -> 4 -> 5, two paths apart; 1 -> 6
// -> 7 -> 8 and 1 -> 9 -> 7, apart to 7 and both through it to 8; 8 -> 10
// a single path on. Sector 11 is removed, and 1 -> 11 -> 2 changes
// nothing. Where the map has no way back, no landmark lies between most
// pairs: only the certain answers are asked.
TEST(Landmarks, SmallCasesOneWay) {
  QVSectorArray map;
  map.rebuild(11);
  const uint16_t warps[][2] = {{1, 2},  {1, 3},  {3, 5}, {1, 4}, {4, 5},
                               {1, 6},  {6, 7},  {7, 8}, {1, 9}, {9, 7},
                               {8, 10}, {1, 11}, {11, 2}};
  for (const auto& warp : warps) map.addWarp(warp[0], warp[1]);
  testsupport::setOneWayStatusQuietly(map);
  const SearchMap searchMap(map, false);
  Landmarks paths(searchMap);
  struct Case {
    uint16_t from, to;
    bool twice;
  };
  const Case cases[] = {{1, 2, true},
                        {1, 8, false},
                        {1, 10, false},
                        {5, 1, false},
                        {6, 8, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.twice, paths.reachesTwice(c.from, c.to, 11))
        << c.from << " to " << c.to;
  EXPECT_FALSE(paths.reachesTwice(1, 5, 3)) << "without 3, one path is left";
  EXPECT_FALSE(paths.reachesAround(1, 8, 11, 7));
  EXPECT_TRUE(paths.reachesAround(1, 2, 6, 11)) << "straight";
}

// The same shapes where every sector reaches every other: 1 -> 2 -> 4 and
// 1 -> 3 -> 4 apart, both on through 4 to 5 and 6, and back to 1.
TEST(Landmarks, SmallCasesAllJoined) {
  QVSectorArray map;
  map.rebuild(6);
  const uint16_t warps[][2] = {{1, 2}, {1, 3}, {2, 4}, {3, 4},
                               {4, 5}, {5, 1}, {4, 6}, {6, 1}};
  for (const auto& warp : warps) map.addWarp(warp[0], warp[1]);
  testsupport::setOneWayStatusQuietly(map);
  const SearchMap searchMap(map, false);
  Landmarks paths(searchMap);
  EXPECT_TRUE(paths.reachesTwice(1, 4, 5));
  EXPECT_FALSE(paths.reachesTwice(1, 5, 6)) << "both through 4";
  EXPECT_FALSE(paths.reachesTwice(2, 3, 6)) << "one way round";
  EXPECT_TRUE(paths.reachesAround(1, 4, 5, 2)) << "by 3";
  EXPECT_FALSE(paths.reachesAround(1, 5, 6, 4));
  EXPECT_FALSE(paths.reachesAround(2, 3, 6, 4)) << "every way passes 4";
}

}  // namespace
