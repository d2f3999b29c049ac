// Which neighbours of a sector stay joined by two-way warps whatever one
// other sector is removed with it. Joined must be certain: on random maps
// every pair said to be joined is checked against every removal by a plain
// search. And it must be found where it holds: on maps cut by no pair of
// sectors, every pair of neighbours.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "search/PairCuts.h"
#include "search/SearchMap.h"

namespace {

void joinBothWays(QVSectorArray& map, uint16_t a, uint16_t b) {
  map.addWarp(a, b);
  map.addWarp(b, a);
}

struct Joins {
  int said = 0;      // pairs said to be joined
  int possible = 0;  // pairs of two-way neighbours of one sector
};

// Checks every pair joinedAt gives against every removal; counts the
// pairs.
Joins checkJoins(const QVSectorArray& map) {
  const SearchMap searchMap(map, false);
  const PairCuts cuts(searchMap);
  Joins joins;
  for (uint32_t e = 1; e <= map.count(); ++e) {
    const QVSector& entrance = map.sector(uint16_t(e));
    uint8_t joined[QVSector::kMaxOutWarps];
    cuts.joinedAt(uint16_t(e), joined);
    for (int k = 0; k < entrance.outCount(); ++k) {
      for (int j = 0; j < entrance.outCount(); ++j) {
        const QVWarp a = entrance.outWarp(k);
        const QVWarp b = entrance.outWarp(j);
        if (j != k && !a.oneWay && !b.oneWay && a.sector != e &&
            b.sector != e)
          ++joins.possible;
        if (!(joined[k] >> j & 1u)) continue;
        ++joins.said;
        EXPECT_EQ(joined[j] >> k & 1u, 1u) << e << ": " << k << ", " << j;
        for (uint32_t q = 1; q <= map.count(); ++q) {
          if (q == e || q == a.sector || q == b.sector) continue;
          EXPECT_TRUE(testsupport::reachesWithout(map, a.sector, b.sector,
                                                  uint16_t(e), uint16_t(q),
                                                  true))
              << "at " << e << ", " << a.sector << " and " << b.sector
              << " are split by " << q;
        }
      }
    }
  }
  return joins;
}

// Checks every join of the map, then gives those of sector e's out-warps.
std::vector<uint8_t> checkedJoinsAt(QVSectorArray& map, uint16_t e) {
  testsupport::setOneWayStatusQuietly(map);
  checkJoins(map);
  const SearchMap searchMap(map, false);
  const PairCuts cuts(searchMap);
  std::vector<uint8_t> joined(QVSector::kMaxOutWarps);
  cuts.joinedAt(e, joined.data());
  return joined;
}

// Random maps, from a ring with a few chords (cut by many pairs) to dense
// ones, with one-way warps and warps to themselves.
TEST(PairCuts, JoinedNeighboursStayJoinedWhateverElseIsRemoved) {
  struct Case {
    int chordsPerTen, oneWayPercent;
  };
  const Case cases[] = {{1, 0}, {4, 10}, {8, 20}, {15, 30}, {25, 5}};
  int said = 0;
  for (const Case& c : cases) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "chords " << c.chordsPerTen
                                      << ", seed " << seed);
      testsupport::Random random(seed);
      const uint16_t total = uint16_t(30 + random.below(20));
      QVSectorArray map;
      map.rebuild(total);
      auto room = [&](uint32_t s) {
        return map.sector(uint16_t(s)).outCount() < QVSector::kMaxOutWarps;
      };
      for (uint16_t s = 1; s <= total; ++s)
        if (room(s) && room(s % total + 1u))
          joinBothWays(map, s, uint16_t(s % total + 1));
      for (int i = 0; i < total * c.chordsPerTen / 10; ++i) {
        const uint16_t a = uint16_t(1 + random.below(total));
        const uint16_t b = uint16_t(1 + random.below(total));
        if (!room(a) || !room(b)) continue;
        if (a == b || int(random.below(100)) < c.oneWayPercent)
          map.addWarp(a, b);
        else
          joinBothWays(map, a, b);
      }
      for (uint32_t s = 1; s <= total; ++s) map.sector(uint16_t(s)).explored = 1;
      testsupport::setOneWayStatusQuietly(map);
      said += checkJoins(map).said;
    }
  }
  EXPECT_GT(said, 500);
}

// On a map no two sectors cut (the complete map of five, a wheel), every
// pair of two-way neighbours is joined; on a ring, none is.
TEST(PairCuts, FindsEveryJoinWhereNoPairCuts) {
  QVSectorArray complete;
  complete.rebuild(5);
  for (uint16_t a = 1; a <= 5; ++a)
    for (uint16_t b = uint16_t(a + 1); b <= 5; ++b)
      joinBothWays(complete, a, b);
  testsupport::setOneWayStatusQuietly(complete);
  const Joins all = checkJoins(complete);
  EXPECT_EQ(all.possible, all.said);
  EXPECT_EQ(5 * 4 * 3, all.said);

  QVSectorArray wheel;  // 1 the hub, 2 to 7 the rim
  wheel.rebuild(7);
  for (uint16_t s = 2; s <= 7; ++s) {
    joinBothWays(wheel, 1, s);
    joinBothWays(wheel, s, uint16_t(s == 7 ? 2 : s + 1));
  }
  testsupport::setOneWayStatusQuietly(wheel);
  const Joins spokes = checkJoins(wheel);
  EXPECT_EQ(spokes.possible, spokes.said);

  QVSectorArray ring;
  ring.rebuild(8);
  for (uint16_t s = 1; s <= 8; ++s)
    joinBothWays(ring, s, uint16_t(s % 8 + 1));
  testsupport::setOneWayStatusQuietly(ring);
  EXPECT_EQ(0, checkJoins(ring).said);
}

// A pair of neighbours: 1 and 2 warp to each other and both to 3, 4, 5 and
// 6, where 3-4 and 5-6 are joined too. Without 1 and 2, {3, 4} and {5, 6}
// fall apart, though no one sector cuts anything.
TEST(PairCuts, SplitsByTheEntrancesOwnNeighbour) {
  QVSectorArray map;
  map.rebuild(6);
  for (uint16_t s = 2; s <= 6; ++s) joinBothWays(map, 1, s);
  for (uint16_t s = 3; s <= 6; ++s) joinBothWays(map, 2, s);
  joinBothWays(map, 3, 4);
  joinBothWays(map, 5, 6);
  const std::vector<uint8_t> joined = checkedJoinsAt(map, 1);  // 2, 3, 4, 5, 6
  EXPECT_EQ(0b00101, joined[1]);  // 3 with 2 and 4, not with 5 or 6
  EXPECT_EQ(0b10001, joined[3]);  // 5 with 2 and 6
}

// A neighbour entered by a one-way warp, or a pair cut apart only further
// away: 1 to 5 all joined two-way (no pair cuts them), 6 warps one way to 1
// and two ways to 2 and 3, and 7, 8 hang off 6 as a ring 6-7-8-6.
TEST(PairCuts, JoinsReachNeighboursEnteredOneWay) {
  QVSectorArray map;
  map.rebuild(8);
  for (uint16_t a = 1; a <= 5; ++a)
    for (uint16_t b = uint16_t(a + 1); b <= 5; ++b) joinBothWays(map, a, b);
  map.addWarp(6, 1);
  joinBothWays(map, 6, 2);
  joinBothWays(map, 6, 3);
  joinBothWays(map, 6, 7);
  joinBothWays(map, 7, 8);
  joinBothWays(map, 8, 6);
  const std::vector<uint8_t> joined = checkedJoinsAt(map, 6);  // 1, 2, 3, 7
  EXPECT_EQ(0b0110, joined[0]);  // 1 with 2 and 3
  EXPECT_EQ(0b0101, joined[1]);
  EXPECT_EQ(0b0011, joined[2]);
  EXPECT_EQ(0, joined[3]);  // 7 is cut off by 6 and 8
}

}  // namespace
