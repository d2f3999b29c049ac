// The bubble record: its size and entrance limits, equality against
// containment, fake bubbles and deep copies. A stored bubble has one storage
// policy, exact size, whatever /g says (only the search's working bubble is
// preallocated), so each test runs once.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/Globals.h"
#include "map/QVSector.h"
#include "search/QVBubble.h"

namespace {

// Room enough for every bubble grown below.
constexpr uint32_t kRoom = 1000;
constexpr uint32_t kDoors = 50;

// A bubble grown from sectors[0], holding the sectors in the order given,
// with the further entrances named (each also given as a member).
QVBubble grown(std::initializer_list<uint16_t> sectors,
               std::initializer_list<uint16_t> entrances = {}) {
  QVBubble bubble(*sectors.begin());
  for (auto it = sectors.begin() + 1; it != sectors.end(); ++it)
    EXPECT_TRUE(bubble.addSector(*it, kRoom));
  for (uint16_t e : entrances) EXPECT_TRUE(bubble.addEntrance(e, kDoors));
  return bubble;
}

TEST(Bubble, HoldsAsManySectorsAsItsCapacity) {
  QVBubble empty;
  for (int i = 1; i <= 51; ++i)
    ASSERT_TRUE(empty.addSector(uint16_t(i), 51)) << "addSector number " << i;
  EXPECT_FALSE(empty.addSector(52, 51));
  EXPECT_EQ(51u, empty.sectorCount());
  EXPECT_FALSE(empty.hasSector(52));

  // A seeded bubble already holds its entrance.
  QVBubble seeded(100);
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(seeded.addSector(uint16_t(i), 51));
  EXPECT_FALSE(seeded.addSector(51, 51));
  EXPECT_EQ(51u, seeded.sectorCount());
}

// The named entry points take the run's limits: maxSectors + maxEntrances
// sectors, maxEntrances entrances. The settings are process-wide, and are
// put back after the test.
class RunLimits : public testing::Test {
 protected:
  void TearDown() override {
    Globals::maxSectors = maxSectors_;
    Globals::maxEntrances = maxEntrances_;
  }

 private:
  uint16_t maxSectors_ = Globals::maxSectors;
  uint8_t maxEntrances_ = Globals::maxEntrances;
};

TEST_F(RunLimits, EntryPointsHoldMaxSectorsPlusMaxEntrances) {
  Globals::maxSectors = 50;
  Globals::maxEntrances = 1;
  QVBubble empty;
  for (int i = 1; i <= 51; ++i) ASSERT_TRUE(empty.addSector(uint16_t(i)));
  EXPECT_FALSE(empty.addSector(52));

  // More entrances allowed means room for more sectors, and entrances.
  Globals::maxEntrances = 3;
  QVBubble wider(100);
  for (int i = 1; i <= 52; ++i) ASSERT_TRUE(wider.addSector(uint16_t(i)));
  EXPECT_FALSE(wider.addSector(53));
  EXPECT_TRUE(wider.addEntrance(1));
  EXPECT_TRUE(wider.addEntrance(2));
  EXPECT_FALSE(wider.addEntrance(3));
}

TEST(Bubble, HoldsAsManyEntrancesAsItsLimit) {
  QVBubble bubble = grown({10, 11, 12, 13});
  EXPECT_EQ(1u, bubble.entranceCount());
  EXPECT_TRUE(bubble.addEntrance(12, 3));
  EXPECT_TRUE(bubble.addEntrance(13, 3));
  EXPECT_FALSE(bubble.addEntrance(11, 3));
  EXPECT_EQ((std::vector<uint16_t>{10, 12, 13}), bubble.entrances());
  EXPECT_FALSE(bubble.hasEntrance(11));
  // Entrances are kept apart from the sector list.
  EXPECT_EQ(4u, bubble.sectorCount());

  // Sector 0 is no sector: ignored, and never refused, even when full.
  EXPECT_TRUE(bubble.addEntrance(0, 3));
  EXPECT_EQ(3u, bubble.entranceCount());
  QVBubble empty;
  EXPECT_TRUE(empty.addEntrance(0, 0));
  EXPECT_EQ(0u, empty.entranceCount());
  EXPECT_FALSE(empty.hasEntrance(0));
}

TEST(Bubble, BackDoorsHaveNoLimitAndRepeat) {
  QVBubble bubble = grown({10, 11});
  for (int i = 0; i < 200; ++i) bubble.addBackDoor(11);
  EXPECT_EQ(200u, bubble.backDoorCount());
  EXPECT_TRUE(bubble.isBackDoor(11));
  EXPECT_FALSE(bubble.isBackDoor(10));
  EXPECT_FALSE(QVBubble().isBackDoor(0));
  EXPECT_FALSE(QVBubble().hasSector(0));
}

TEST(Bubble, SameSectorsInAnotherOrderContainEachOtherButDiffer) {
  const QVBubble a = grown({10, 11, 12});
  const QVBubble b = grown({10, 12, 11});
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.containsBubble(b));
  EXPECT_TRUE(b.containsBubble(a));

  // With unequal entrance counts only the one with fewer entrances
  // contains the other.
  const QVBubble twoDoors = grown({10, 12, 11}, {11});
  EXPECT_TRUE(a.containsBubble(twoDoors));
  EXPECT_FALSE(twoDoors.containsBubble(a));
}

TEST(Bubble, EqualityComparesCountsFlagAndSectorOrder) {
  QVBubble base = grown({10, 11, 12}, {12});
  base.addBackDoor(11);

  struct Variant {
    const char* what;
    QVBubble bubble;
    bool equal;
  };
  std::vector<Variant> variants;
  variants.push_back({"the same", base, true});
  {
    QVBubble v = grown({10, 11, 12}, {11});
    v.addBackDoor(12);
    variants.push_back({"other entrance and back door, same counts", v, true});
  }
  {
    QVBubble v = base;
    v.addBackDoor(11);
    variants.push_back({"one more back door", v, false});
  }
  {
    QVBubble v = grown({10, 11, 12});
    v.addBackDoor(11);
    variants.push_back({"one entrance fewer", v, false});
  }
  {
    QVBubble v = base;
    v.outsideInWarp = true;
    variants.push_back({"outside-in-warp flag", v, false});
  }
  {
    QVBubble v = grown({10, 11, 13}, {13});
    v.addBackDoor(11);
    variants.push_back({"another sector", v, false});
  }
  {
    QVBubble v = grown({10, 11, 12, 13}, {12});
    v.addBackDoor(11);
    variants.push_back({"one sector more", v, false});
  }
  for (const Variant& v : variants) {
    EXPECT_EQ(v.equal, base == v.bubble) << v.what;
    EXPECT_EQ(v.equal, v.bubble == base) << v.what;
  }
}

TEST(Bubble, ContainmentNeedsSizeMembersAndNoMoreEntrances) {
  const QVBubble six = grown({10, 11, 12, 13, 14, 15});
  const QVBubble five = grown({10, 11, 12, 13, 14});
  const QVBubble fiveTwoDoors = grown({10, 11, 12, 13, 14}, {14});
  const QVBubble sixTwoDoors = grown({10, 11, 12, 13, 14, 15}, {15});
  const QVBubble otherFive = grown({10, 11, 12, 13, 16});
  const QVBubble innerFromElsewhere = grown({13, 12, 11});

  EXPECT_TRUE(six.containsBubble(five));
  EXPECT_FALSE(five.containsBubble(six));
  EXPECT_TRUE(six.containsBubble(fiveTwoDoors));
  EXPECT_FALSE(sixTwoDoors.containsBubble(five));
  EXPECT_TRUE(sixTwoDoors.containsBubble(fiveTwoDoors));
  EXPECT_FALSE(six.containsBubble(otherFive));
  EXPECT_FALSE(otherFive.containsBubble(five));
  EXPECT_TRUE(six.containsBubble(innerFromElsewhere));
  EXPECT_TRUE(six.containsBubble(six));
}

// A small map for fake bubbles: 1-2-3 and 2-7 are two-way; 5 warps one way
// into 3 and 6 one way into 1; 8 warps into 9, which has no warps out, so
// that in-warp keeps its two-way flag.
void buildFakeBubbleMap(QVSectorArray& map) {
  map.rebuild(20);
  const std::vector<std::pair<uint16_t, uint16_t>> warps = {
      {1, 2}, {2, 1}, {2, 3}, {3, 2}, {2, 7}, {7, 2}, {5, 3},
      {5, 4}, {4, 5}, {6, 1}, {6, 4}, {4, 6}, {8, 9}};
  for (const auto& w : warps) map.addWarp(w.first, w.second);
  testing::internal::CaptureStdout();
  map.setOneWayStatus();
  testing::internal::GetCapturedStdout();
}

TEST(Bubble, FakeOnlyWithOutsideInWarpAndAOneWayInWarpFromOutside) {
  QVSectorArray map;
  buildFakeBubbleMap(map);
  ASSERT_TRUE(map.sector(3).inWarp(1).oneWay);
  ASSERT_FALSE(map.sector(9).inWarp(0).oneWay);

  struct Case {
    const char* what;
    QVBubble bubble;
    bool outsideInWarp;
    bool bogus;
  };
  const std::vector<Case> cases = {
      {"flag clear", grown({1, 2, 3}), false, false},
      {"3 has a one-way in-warp from 5", grown({1, 2, 3}), true, true},
      {"its source is a member", grown({1, 2, 3, 5}), true, false},
      {"3 is an entrance", grown({1, 2, 3}, {3}), true, false},
      {"one-way into entry 0 only", grown({1, 2}), true, false},
      {"one-way into 1, which is not entry 0", grown({2, 1}), true, true},
      {"two-way in-warp from outside", grown({3, 2, 7}), true, false},
      {"in-warp of a sector without warps out", grown({2, 9}), true, false},
  };
  for (Case c : cases) {
    c.bubble.outsideInWarp = c.outsideInWarp;
    EXPECT_EQ(c.bogus, c.bubble.isBogusIn(map)) << c.what;
  }
}

TEST(Bubble, CopiesAreDeep) {
  QVBubble original = grown({10, 11, 12});
  original.addBackDoor(11);

  QVBubble copy(original);
  EXPECT_TRUE(copy == original);
  copy.addSector(13, kRoom);
  copy.addEntrance(13, kDoors);
  copy.addBackDoor(12);
  copy.outsideInWarp = true;
  EXPECT_EQ((std::vector<uint16_t>{10, 11, 12}), original.sectors());
  EXPECT_EQ((std::vector<uint16_t>{10}), original.entrances());
  EXPECT_EQ(1u, original.backDoorCount());
  EXPECT_FALSE(original.isBackDoor(12));
  EXPECT_FALSE(original.outsideInWarp);

  QVBubble assigned;
  assigned = copy;
  EXPECT_TRUE(assigned == copy);
  assigned.addSector(14, kRoom);
  assigned.addBackDoor(14);
  EXPECT_EQ(4u, copy.sectorCount());
  EXPECT_FALSE(copy.isBackDoor(14));

  const QVBubble& same = assigned;
  assigned = same;
  EXPECT_EQ(5u, assigned.sectorCount());
  EXPECT_EQ(2u, assigned.entranceCount());

  assigned = QVBubble();
  EXPECT_EQ(0u, assigned.sectorCount());
  EXPECT_EQ(0u, assigned.entranceCount());
  EXPECT_EQ(0u, assigned.backDoorCount());
  EXPECT_FALSE(assigned.outsideInWarp);
}

TEST(Bubble, CopyOfAFullBubbleStaysFull) {
  QVBubble full = grown({1, 2, 3, 4, 5});
  EXPECT_FALSE(full.addSector(6, 5));
  QVBubble copy(full);
  EXPECT_FALSE(copy.addSector(6, 5));
  QVBubble partial = grown({1, 2});
  QVBubble assigned = partial;
  EXPECT_TRUE(assigned.addSector(3, 5));
  EXPECT_TRUE(assigned.addSector(4, 5));
  EXPECT_TRUE(assigned.addSector(5, 5));
  EXPECT_FALSE(assigned.addSector(6, 5));
  EXPECT_EQ(2u, partial.sectorCount());
}

}  // namespace
