// The sector table: each sector's in-warp list holds the sectors that warp
// into it, in the order the warps were added, however the warps come (from
// ascending sectors, as a database gives them, or in any order, as a
// capture or a second source does) and whenever the lists are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "map/QVSector.h"

namespace {

using Warps = std::vector<std::pair<uint16_t, uint16_t>>;

enum class List { kIn, kOut };

// The sectors at the other end of sector s's in-warps or out-warps.
std::vector<uint16_t> ends(const QVSectorArray& map, uint16_t s, List list) {
  const QVSector& sector = map.sector(s);
  std::vector<uint16_t> sectors;
  if (list == List::kIn) {
    for (size_t k = 0; k < sector.inCount(); ++k)
      sectors.push_back(sector.inWarp(k).sector);
  } else {
    for (int k = 0; k < sector.outCount(); ++k)
      sectors.push_back(sector.outWarp(k).sector);
  }
  return sectors;
}

// For each target, the sources of the given warps in the order given,
// without repeats: what the in-warp lists must hold.
std::vector<std::vector<uint16_t>> expectedInWarps(uint16_t total,
                                                   const Warps& warps) {
  std::vector<std::vector<uint16_t>> lists(size_t(total) + 1);
  std::vector<std::pair<uint16_t, uint16_t>> seen;
  for (const auto& w : warps) {
    bool repeat = false;
    for (const auto& s : seen) repeat = repeat || s == w;
    if (repeat) continue;
    seen.push_back(w);
    lists[w.second].push_back(w.first);
  }
  return lists;
}

TEST(SectorTable, InWarpsKeepTheOrderTheWarpsWereAddedIn) {
  struct Case {
    const char* what;
    Warps warps;
  };
  const std::vector<Case> cases = {
      {"from ascending sectors", {{1, 4}, {1, 2}, {2, 4}, {3, 4}, {3, 1}}},
      {"from descending sectors", {{5, 1}, {3, 1}, {2, 1}, {2, 5}, {1, 5}}},
      {"ascending, then a second source from the start",
       {{1, 6}, {2, 6}, {4, 6}, {5, 1}, {1, 6}, {3, 6}, {2, 5}, {6, 5}}},
      {"repeats change nothing", {{2, 3}, {1, 3}, {2, 3}, {1, 3}, {4, 3}}},
      {"a sector warping to itself", {{3, 3}, {1, 3}, {3, 1}, {2, 3}}},
  };
  for (const Case& c : cases) {
    QVSectorArray map;
    map.rebuild(6);
    for (const auto& w : c.warps) map.addWarp(w.first, w.second);
    const auto expected = expectedInWarps(6, c.warps);
    for (uint16_t s = 1; s <= 6; ++s)
      EXPECT_EQ(expected[s], ends(map, s, List::kIn))
          << c.what << ", sector " << s;
  }
}

// Reading the lists between additions (as a test or a companion may) gives
// the same lists as reading them once at the end.
TEST(SectorTable, ListsReadBetweenAdditionsStayInOrder) {
  const Warps warps = {{2, 1}, {4, 1}, {3, 1}, {1, 2},
                       {4, 2}, {1, 4}, {1, 3}, {2, 4}};
  QVSectorArray map;
  map.rebuild(4);
  Warps added;
  for (const auto& w : warps) {
    map.addWarp(w.first, w.second);
    added.push_back(w);
    const auto expected = expectedInWarps(4, added);
    for (uint16_t s = 1; s <= 4; ++s)
      ASSERT_EQ(expected[s], ends(map, s, List::kIn))
          << "after " << added.size() << " warps, sector " << s;
  }
  EXPECT_EQ((std::vector<uint16_t>{2, 4, 3}), ends(map, 1, List::kOut));
}

// A sector on its own keeps the in-warps added to it, and its copies are
// its own.
TEST(SectorTable, SectorOnItsOwnAndItsCopies) {
  QVSector sector;
  sector.addOutWarp(QVWarp{7, false});
  sector.addOutWarp(QVWarp{7, false});
  sector.addInWarp(QVWarp{5, false});
  sector.addInWarp(QVWarp{2, true});
  sector.addInWarp(QVWarp{5, false});
  sector.explored = 3;
  ASSERT_EQ(1, sector.outCount());
  ASSERT_EQ(2u, sector.inCount());

  QVSector copy(sector);
  copy.addInWarp(QVWarp{9, false});
  sector.inWarp(0).oneWay = true;
  EXPECT_EQ(2u, sector.inCount());
  ASSERT_EQ(3u, copy.inCount());
  EXPECT_FALSE(copy.inWarp(0).oneWay);
  EXPECT_TRUE(copy.inWarp(1).oneWay);
  EXPECT_EQ(9u, copy.inWarp(2).sector);
  EXPECT_EQ(3u, copy.explored);
  EXPECT_EQ(7u, copy.outWarp(0).sector);

  copy = sector;
  EXPECT_EQ(2u, copy.inCount());
  EXPECT_TRUE(copy.inWarp(0).oneWay);
  const QVSector& same = copy;
  copy = same;
  EXPECT_EQ(2u, copy.inCount());
}

// A table of the largest universe, with a warp into one sector from every
// other: the lists are laid out once for all, and nothing wraps.
TEST(SectorTable, LargestUniverseWithOneSectorReachedFromAll) {
  QVSectorArray map;
  map.rebuild(65535);
  for (uint32_t s = 65535; s >= 1; --s) map.addWarp(uint16_t(s), 1);
  map.addWarp(1, 65535);
  const QVSector& hub = map.sector(1);
  ASSERT_EQ(65535u, hub.inCount());
  EXPECT_EQ(65535u, hub.inWarp(0).sector);
  EXPECT_EQ(1u, hub.inWarp(65534).sector);
  ASSERT_EQ(2u, map.sector(65535).inCount() + map.sector(65535).outCount());
  EXPECT_EQ(0u, map.sector(2).inCount());
}

}  // namespace
