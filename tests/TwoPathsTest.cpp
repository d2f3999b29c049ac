// Whether a sector reaches a set of sectors over warps, without a second
// sector, however one or two more are removed. Said yes must be certain:
// on random maps, mostly one-way, every yes is checked against every
// removal by a plain search.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "search/SearchMap.h"
#include "search/TwoPaths.h"

namespace {

// Paths to a set: with two (three) said to be apart, the set is still
// reached however one (two) more sectors are removed.
TEST(TwoPaths, ReachedSetApartSurvivesEveryCut) {
  int yes = 0;
  int no = 0;
  for (const uint32_t count : {2u, 3u}) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(testing::Message() << count << " paths, seed " << seed);
      testsupport::Random random(seed);
      QVSectorArray map;
      testsupport::buildRandomMap(map, random, int(60 + 10 * (seed % 5)));
      const uint16_t total = map.count();
      const SearchMap searchMap(map, false);
      TwoPaths paths(searchMap);
      for (uint32_t round = 0; round < 60; ++round) {
        // A set of a few sectors, and two sectors outside it.
        std::vector<uint32_t> stamps(total + 1u, 0);
        const uint32_t mark = round + 1;
        for (int k = 0; k < 3 + int(random.below(6)); ++k)
          stamps[1 + random.below(total)] = mark;
        const uint16_t from = uint16_t(1 + random.below(total));
        const uint16_t removed = uint16_t(1 + random.below(total));
        if (from == removed || stamps[from] == mark || stamps[removed] == mark)
          continue;
        if (!paths.reachesSetApart(from, removed, stamps.data(), mark,
                                   count)) {
          ++no;
          continue;
        }
        ++yes;
        for (uint16_t a = 1; a <= total; ++a) {
          for (uint16_t b = count == 3 ? a : 0; b <= (count == 3 ? total : 0);
               ++b) {
            std::vector<uint16_t> cut{a};
            if (b != 0) cut.push_back(b);
            if (a == from || a == removed || b == from || b == removed)
              continue;
            ASSERT_TRUE(
                testsupport::reachesSetWithout(map, from, stamps, mark, removed, cut))
                << from << " without " << removed << " is cut by " << a
                << " and " << b;
          }
        }
      }
    }
  }
  EXPECT_GT(yes, 100);
  EXPECT_GT(no, 100);
}

}  // namespace
