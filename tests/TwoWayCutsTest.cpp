// The two-way-warp graph cut at one sector: the size of the part around
// another sector and how many of its sectors end a growth, on a small map
// with a triangle, a ring hanging off it by one sector, a one-way warp, a
// sector warping to itself and a loose sector.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "search/SearchMap.h"
#include "search/TwoWayCuts.h"

namespace {

struct PartCase {
  uint16_t removed, t;
  uint32_t size, failing;
};

class TwoWayCutsTest : public testing::Test {
 protected:
  // 1-2-3 a triangle, 3-4 a bridge, 4-5-6 a ring, 6-7 two-way, 7->8
  // one-way, 9 warps to itself, 10 has no warps. Nothing is explored, so
  // 8 and 10 (no warps out) are uncharted, and 7 warps to an uncharted
  // sector: these three end a growth.
  void SetUp() override {
    map_.rebuild(10);
    const uint16_t twoWay[][2] = {{1, 2}, {2, 3}, {3, 1}, {3, 4},
                                  {4, 5}, {5, 6}, {6, 4}, {6, 7}};
    for (const auto& pair : twoWay) {
      map_.addWarp(pair[0], pair[1]);
      map_.addWarp(pair[1], pair[0]);
    }
    map_.addWarp(7, 8);
    map_.addWarp(9, 9);
    testsupport::setOneWayStatusQuietly(map_);
  }
  QVSectorArray map_;
};

TEST_F(TwoWayCutsTest, PartSizesAfterRemovingOneSector) {
  const PartCase cases[] = {
      {3, 1, 2, 0},                  // the triangle's other two sectors
      {3, 4, 4, 1},                  // the ring and 7 hang off 3
      {4, 3, 3, 0},                  // the triangle, cut off by 4
      {4, 5, 3, 1},                  // 5, 6 and 7 stay together
      {1, 2, 6, 1},                  // the triangle holds without 1
      {6, 7, 1, 1},                  // 7 is cut off; its warp to 8 is one-way
      {7, 6, 6, 0},  {7, 8, 1, 1},   // 8 has no two-way warp
      {1, 9, 1, 0},                  // a warp to itself connects nothing
      {1, 10, 1, 1}, {10, 5, 7, 1},  // removing a loose sector changes nothing
  };
  const SearchMap map(map_, false);
  TwoWayCuts cuts(map);
  for (const PartCase& c : cases) {
    cuts.cutAt(c.removed);
    const TwoWayCuts::Part part = cuts.partOf(c.t);
    EXPECT_EQ(c.size, part.size) << "without " << c.removed << ", " << c.t;
    EXPECT_EQ(c.failing, part.marked) << "without " << c.removed << ", " << c.t;
  }
}

// Counting the sectors entered by a one-way warp instead: only 8 is
// (from 7), and it counts wherever it lies, the removed sector aside.
TEST_F(TwoWayCutsTest, PartsCountTheSectorsEnteredOneWay) {
  const PartCase cases[] = {
      {7, 8, 1, 1}, {3, 8, 1, 1},  {8, 7, 7, 0}, {6, 7, 1, 0},
      {3, 4, 4, 0}, {10, 1, 7, 0}, {1, 9, 1, 0}, {1, 10, 1, 0},
  };
  const SearchMap map(map_, false);
  TwoWayCuts cuts(map, TwoWayCuts::Marking::kEnteredOneWay);
  for (const PartCase& c : cases) {
    cuts.cutAt(c.removed);
    const TwoWayCuts::Part part = cuts.partOf(c.t);
    EXPECT_EQ(c.size, part.size) << "without " << c.removed << ", " << c.t;
    EXPECT_EQ(c.failing, part.marked) << "without " << c.removed << ", " << c.t;
  }
}

// Two sectors lie in one part exactly when their parts have the same
// number.
TEST_F(TwoWayCutsTest, PartNumbersTellPartsApart) {
  struct PairCase {
    uint16_t removed, a, b;
    bool together;
  };
  const PairCase cases[] = {
      {3, 1, 2, true},   {3, 4, 7, true},   {3, 2, 4, false},
      {4, 1, 3, true},   {4, 3, 5, false},  {4, 5, 7, true},
      {6, 4, 5, true},   {6, 5, 7, false},  {6, 1, 4, true},
      {1, 2, 7, true},   {7, 6, 8, false},  {1, 9, 10, false},
      {10, 1, 6, true},  {2, 8, 9, false},  {5, 3, 6, true},
  };
  const SearchMap map(map_, false);
  TwoWayCuts cuts(map);
  for (const PairCase& c : cases) {
    cuts.cutAt(c.removed);
    EXPECT_EQ(c.together, cuts.partId(c.a) == cuts.partId(c.b))
        << "without " << c.removed << ", " << c.a << " and " << c.b;
  }
}

}  // namespace
