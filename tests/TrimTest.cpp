// Trimming a set of prospects down to the bubbles worth reporting, and the
// bubble set that holds them. A prospect is dropped when another one equals
// or contains it, unless that other one comes earlier and is contained by
// it in turn: of equal or mutually containing prospects only the last one
// survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search/QVBubble.h"

namespace {

// The makings of one prospect. The entrance and back-door lists are not
// compared by equality, so their contents tell equal prospects apart.
struct Prospect {
  std::vector<uint16_t> sectors;
  std::vector<uint16_t> moreEntrances;
  std::vector<uint16_t> backDoors;
  bool outsideInWarp = false;
};

QVBubble make(const Prospect& p) {
  std::vector<uint16_t> entrances(1, p.sectors[0]);
  entrances.insert(entrances.end(), p.moreEntrances.begin(),
                   p.moreEntrances.end());
  return QVBubble(p.sectors.data(), uint32_t(p.sectors.size()),
                  entrances.data(), uint32_t(entrances.size()),
                  p.backDoors.data(), uint32_t(p.backDoors.size()),
                  p.outsideInWarp);
}

QVBubbleSet setOf(const std::vector<Prospect>& prospects) {
  QVBubbleSet set(uint32_t(prospects.size()) + 1);
  for (const Prospect& p : prospects) EXPECT_TRUE(set.add(make(p)));
  return set;
}

// Whether `bubble` is a copy of prospect `p`.
bool isCopyOf(const QVBubble& bubble, const Prospect& p) {
  if (!(bubble == make(p))) return false;
  if (bubble.entrances() != make(p).entrances()) return false;
  for (uint16_t b : p.backDoors)
    if (!bubble.isBackDoor(b)) return false;
  return true;
}

class TrimTest : public testing::Test {};

struct TrimCase {
  const char* what;
  std::vector<Prospect> prospects;
  std::vector<size_t> survivors;  // indexes into prospects, in result order
};

const Prospect kSix{{10, 11, 12, 13, 14, 15}, {}, {}, false};
const Prospect kFive{{11, 12, 13, 14, 15}, {}, {}, false};
const Prospect kFiveTwoDoors{{11, 12, 13, 14, 15}, {15}, {}, false};
const Prospect kSixTwoDoors{{10, 11, 12, 13, 14, 15}, {15}, {}, false};

std::vector<TrimCase> trimCases() {
  return {
      {"empty set", {}, {}},
      {"three equal prospects: the last survives",
       {{{10, 11, 12}, {}, {11}, false},
        {{10, 11, 12}, {}, {12}, false},
        {{10, 11, 12}, {}, {10}, false}},
       {2}},
      {"equal but for the entrance list: the last survives",
       {{{10, 11, 12}, {12}, {}, false}, {{10, 11, 12}, {11}, {}, false}},
       {1}},
      {"same sectors in another order: the later survives",
       {{{10, 11, 12}, {}, {}, false}, {{10, 12, 11}, {}, {}, false}},
       {1}},
      {"two-entrance pocket found from each entrance",
       {{{10, 11, 12, 20}, {20}, {}, false},
        {{20, 12, 11, 10}, {10}, {}, false}},
       {1}},
      {"same sectors, another back-door count",
       {{{10, 11, 12}, {}, {11, 11}, false}, {{10, 11, 12}, {}, {11}, false}},
       {1}},
      {"same sectors, another back-door count, reversed",
       {{{10, 11, 12}, {}, {11}, false}, {{10, 11, 12}, {}, {11, 11}, false}},
       {1}},
      {"same sectors, another outside-in-warp flag",
       {{{10, 11, 12}, {}, {}, true}, {{10, 11, 12}, {}, {}, false}},
       {1}},
      {"same sectors, more entrances: dropped wherever it is",
       {{{10, 11, 12}, {12}, {}, false}, {{10, 11, 12}, {}, {}, false}},
       {1}},
      {"same sectors, more entrances, reversed",
       {{{10, 11, 12}, {}, {}, false}, {{10, 11, 12}, {12}, {}, false}},
       {0}},
      {"5 sectors inside 6, one entrance each", {kFive, kSix}, {1}},
      {"6 sectors containing 5, one entrance each", {kSix, kFive}, {0}},
      {"5 sectors with 2 entrances inside 6 with 1",
       {kFiveTwoDoors, kSix},
       {1}},
      {"6 with 1 entrance before 5 with 2", {kSix, kFiveTwoDoors}, {0}},
      {"6 with 2 entrances keeps 5 with 1", {kFive, kSixTwoDoors}, {0, 1}},
      {"6 with 2 entrances keeps 5 with 1, reversed",
       {kSixTwoDoors, kFive},
       {0, 1}},
      {"the result keeps the prospects' order",
       {{{30, 31}, {}, {}, false},
        kFive,
        {{40, 41, 42}, {}, {}, false},
        kSix,
        {{20, 21}, {}, {}, false},
        {{40, 42, 41}, {}, {}, false}},
       {0, 3, 4, 5}},
  };
}

TEST_F(TrimTest, DropsEqualAndContainedProspects) {
  for (const TrimCase& c : trimCases()) {
    const QVBubbleSet prospects = setOf(c.prospects);
    QVBubbleSet result(100);
    prospects.trimBubblesTo(result);
    ASSERT_EQ(c.survivors.size(), result.count()) << c.what;
    for (size_t k = 0; k < c.survivors.size(); ++k)
      EXPECT_TRUE(isCopyOf(result[uint32_t(k)], c.prospects[c.survivors[k]]))
          << c.what << ": result " << k;
    // The prospects themselves are left as they were.
    ASSERT_EQ(c.prospects.size(), prospects.count()) << c.what;
    for (size_t k = 0; k < c.prospects.size(); ++k)
      EXPECT_TRUE(isCopyOf(prospects[uint32_t(k)], c.prospects[k])) << c.what;
  }
}

TEST_F(TrimTest, FullResultDropsTheRestSilently) {
  const QVBubbleSet prospects = setOf({{{30, 31}, {}, {}, false},
                                       kFive,
                                       {{40, 41}, {}, {}, false},
                                       kSix,
                                       {{50, 51}, {}, {}, false}});
  QVBubbleSet result(2);
  prospects.trimBubblesTo(result);
  ASSERT_EQ(2u, result.count());
  EXPECT_TRUE(isCopyOf(result[0], {{30, 31}, {}, {}, false}));
  EXPECT_TRUE(isCopyOf(result[1], {{40, 41}, {}, {}, false}));
}

TEST_F(TrimTest, SetRefusesBubblesBeyondItsCapacity) {
  QVBubbleSet set(2);
  EXPECT_TRUE(set.add(QVBubble(1)));
  EXPECT_FALSE(set.isFull());
  EXPECT_TRUE(set.add(QVBubble(2)));
  EXPECT_TRUE(set.isFull());
  EXPECT_FALSE(set.add(QVBubble(3)));
  ASSERT_EQ(2u, set.count());
  EXPECT_EQ(2, set[1].sectors()[0]);
}

// Bubbles of a growth, stored with their entrances as the first sector and
// the last ones: a later one that begins with all of the earlier one's
// sectors shares them, and each reads back whole, also once trimmed.
TEST_F(TrimTest, GrowthsReadBackWholeWhenTheyShareSectors) {
  const std::vector<uint16_t> grown{10, 11, 12, 13, 14};
  const uint16_t doors[] = {11, 13};
  QVBubbleSet set(10);
  ASSERT_TRUE(set.addGrowth(grown.data(), 3, 2, doors, 1, false));
  ASSERT_TRUE(set.addGrowth(grown.data(), 5, 4, doors, 2, true));
  const uint16_t other[] = {20, 21};
  ASSERT_TRUE(set.addGrowth(other, 2, 2, nullptr, 0, false));
  ASSERT_TRUE(set.addGrowth(grown.data(), 2, 2, nullptr, 0, false));
  const Prospect expected[] = {
      {{10, 11, 12}, {12}, {11}, false},
      {{10, 11, 12, 13, 14}, {14}, {11, 13}, true},
      {{20, 21}, {}, {}, false},
      {{10, 11}, {}, {}, false},
  };
  ASSERT_EQ(4u, set.count());
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(isCopyOf(set[i], expected[i])) << "bubble " << i;
    EXPECT_EQ(make(expected[i]).backDoors(), set[i].backDoors());
  }
  // The first is inside the second, with as many entrances.
  QVBubbleSet result(10);
  set.trimBubblesTo(result);
  ASSERT_EQ(3u, result.count());
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(isCopyOf(result[i], expected[i + 1])) << "result " << i;
    EXPECT_EQ(make(expected[i + 1]).backDoors(), result[i].backDoors());
  }
}

// The count goes past 65535 without wrapping, and trimming handles that
// many prospects.
TEST_F(TrimTest, CountDoesNotWrapAt16Bits) {
  const uint32_t total = 65537;
  QVBubbleSet prospects(total);
  for (uint32_t i = 0; i < total; ++i) {
    const uint16_t first = uint16_t(1 + i / 65534);
    const uint16_t sectors[] = {first, uint16_t(first + 1 + i % 65534)};
    const QVBubble bubble(sectors, 2, sectors, 1, nullptr, 0, false);
    ASSERT_TRUE(prospects.add(bubble));
  }
  EXPECT_EQ(total, prospects.count());
  EXPECT_FALSE(prospects.add(QVBubble(1)));
  EXPECT_EQ(total, prospects.count());

  // No two prospects are alike and none holds another: all survive.
  QVBubbleSet result(total);
  prospects.trimBubblesTo(result);
  ASSERT_EQ(total, result.count());
  EXPECT_EQ(prospects[total - 1].sectors(), result[total - 1].sectors());
}

// The rule written out over every pair, on plain lists.
struct Model {
  std::vector<uint16_t> sectors;
  uint32_t entrances;
  uint32_t backDoors;
  bool outside;
};

bool modelEqual(const Model& a, const Model& b) {
  return a.sectors == b.sectors && a.entrances == b.entrances &&
         a.backDoors == b.backDoors && a.outside == b.outside;
}

bool modelContains(const Model& outer, const Model& inner) {
  if (outer.sectors.size() < inner.sectors.size()) return false;
  if (inner.entrances < outer.entrances) return false;
  for (uint16_t s : inner.sectors)
    if (std::find(outer.sectors.begin(), outer.sectors.end(), s) ==
        outer.sectors.end())
      return false;
  return true;
}

std::vector<size_t> naiveSurvivors(const std::vector<Model>& models) {
  std::vector<size_t> survivors;
  for (size_t i = 0; i < models.size(); ++i) {
    bool dropped = false;
    for (size_t j = 0; j < models.size() && !dropped; ++j) {
      if (j == i) continue;
      const bool covers = modelEqual(models[j], models[i]) ||
                          modelContains(models[j], models[i]);
      dropped = covers && (j > i || !modelContains(models[i], models[j]));
    }
    if (!dropped) survivors.push_back(i);
  }
  return survivors;
}

// Trims the prospects, held as `keeping` says, and checks that the
// survivors are the `expected` ones (indexes into the models, in order), by
// their sectors and entrance counts.
void expectTrimmedTo(const std::vector<size_t>& expected,
                     const std::vector<Prospect>& prospects,
                     const std::vector<Model>& models,
                     QVBubbleSet::Keeping keeping) {
  QVBubbleSet set(uint32_t(prospects.size()), keeping);
  for (const Prospect& p : prospects) ASSERT_TRUE(set.add(make(p)));
  QVBubbleSet result(uint32_t(prospects.size()));
  set.trimBubblesTo(result);
  ASSERT_EQ(expected.size(), result.count());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(models[expected[k]].sectors, result[uint32_t(k)].sectors())
        << k;
    EXPECT_EQ(models[expected[k]].entrances,
              result[uint32_t(k)].entranceCount())
        << k;
  }
}

// Many small prospects over a few sectors, so that equal, reordered and
// nested ones are common, and some that extend the one before.
TEST_F(TrimTest, AgreesWithThePairwiseRuleOnRandomProspects) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    std::vector<Prospect> prospects;
    std::vector<Model> models;
    const int count = 1 + int(random() % 200);
    for (int n = 0; n < count; ++n) {
      std::vector<uint16_t> pool = {1, 2, 3, 4, 5, 6};
      std::shuffle(pool.begin(), pool.end(), random);
      if (random() % 2) std::sort(pool.begin() + 1, pool.end());
      Prospect p;
      p.sectors.assign(pool.begin(), pool.begin() + 1 + random() % 4);
      // A third extend the prospect before (or repeat its sectors), as the
      // candidates of one growth do, so that they share its sectors in the
      // pool, and a set that keeps only what is worth trimming forgets the
      // earlier one when it has no fewer entrances.
      if (!prospects.empty() && random() % 3 == 0) {
        p.sectors = prospects.back().sectors;
        if (random() % 4 != 0) p.sectors.push_back(uint16_t(1 + random() % 8));
      }
      const uint32_t extraEntrances = random() % 3;
      for (uint32_t e = 0; e < extraEntrances; ++e)
        p.moreEntrances.push_back(uint16_t(100 + e));
      const uint32_t backDoors = random() % 3 == 0 ? 1 : 0;
      for (uint32_t b = 0; b < backDoors; ++b)
        p.backDoors.push_back(p.sectors[0]);
      p.outsideInWarp = random() % 4 == 0;
      prospects.push_back(p);
      models.push_back(
          {p.sectors, 1 + extraEntrances, backDoors, p.outsideInWarp});
    }
    const std::vector<size_t> expected = naiveSurvivors(models);

    for (const QVBubbleSet::Keeping keeping :
         {QVBubbleSet::Keeping::every, QVBubbleSet::Keeping::worthTrimming}) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << (keeping == QVBubbleSet::Keeping::every
                                                ? ", every prospect held"
                                                : ", overtaken ones forgotten"));
      QVBubbleSet set(uint32_t(prospects.size()), keeping);
      for (const Prospect& p : prospects) ASSERT_TRUE(set.add(make(p)));
      ASSERT_EQ(prospects.size(), set.count());
      ASSERT_TRUE(set.isFull());
      QVBubbleSet result(uint32_t(prospects.size()));
      set.trimBubblesTo(result);

      ASSERT_EQ(expected.size(), result.count());
      for (size_t k = 0; k < expected.size(); ++k) {
        const Model& m = models[expected[k]];
        const QVBubble& got = result[uint32_t(k)];
        EXPECT_EQ(m.sectors, got.sectors()) << k;
        EXPECT_EQ(m.entrances, got.entranceCount()) << k;
        EXPECT_EQ(m.backDoors, got.backDoorCount()) << k;
        EXPECT_EQ(m.outside, got.outsideInWarp) << k;
      }
    }
  }
}

// The shapes that large searches give, over more sectors: runs of
// neighbouring sectors (as on a chain of sectors), sets holding most of the
// sectors (as the sides of a tree cut at one sector), nested sets with
// repeats, each with a few entrances, in random order, with some extending
// the one before. Trimming must keep exactly what the pairwise rule keeps.
TEST_F(TrimTest, AgreesWithThePairwiseRuleOnLargeShapes) {
  std::mt19937 random(777);
  constexpr uint16_t kSectors = 60;
  auto run = [&](uint16_t first, uint16_t length, bool forwards) {
    std::vector<uint16_t> sectors;
    for (uint16_t k = 0; k < length; ++k)
      sectors.push_back(forwards ? uint16_t(first + k)
                                 : uint16_t(first + length - 1 - k));
    return sectors;
  };
  for (int round = 0; round < 30; ++round) {
    std::vector<Prospect> prospects;
    std::vector<Model> models;
    const int count = 20 + int(random() % 150);
    for (int n = 0; n < count; ++n) {
      Prospect p;
      switch (random() % 4) {
        case 0:  // a run of neighbouring sectors, from either end
          p.sectors = run(uint16_t(1 + random() % 40),
                          uint16_t(2 + random() % 20), random() % 2 == 0);
          break;
        case 1: {  // all sectors but a few
          for (uint16_t s = 1; s <= kSectors; ++s)
            if (random() % 12 != 0) p.sectors.push_back(s);
          std::shuffle(p.sectors.begin() + 1, p.sectors.end(), random);
          break;
        }
        case 2: {  // a nested run with a repeated sector
          p.sectors = run(uint16_t(10 + random() % 5),
                          uint16_t(3 + random() % 30), true);
          p.sectors.push_back(p.sectors[random() % p.sectors.size()]);
          break;
        }
        default:  // the one before, grown further
          p.sectors = prospects.empty() || prospects.back().sectors.size() > 90
                          ? run(1, 3, true)
                          : prospects.back().sectors;
          for (int k = int(random() % 3); k > 0; --k)
            p.sectors.push_back(uint16_t(1 + random() % kSectors));
      }
      const uint32_t extraEntrances = random() % 4;
      for (uint32_t e = 0; e < extraEntrances; ++e)
        p.moreEntrances.push_back(p.sectors[random() % p.sectors.size()]);
      prospects.push_back(p);
      models.push_back({p.sectors, 1 + extraEntrances, 0, false});
    }
    const std::vector<size_t> expected = naiveSurvivors(models);
    for (const QVBubbleSet::Keeping keeping :
         {QVBubbleSet::Keeping::every, QVBubbleSet::Keeping::worthTrimming}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", keeping "
                                      << int(keeping));
      expectTrimmedTo(expected, prospects, models, keeping);
    }
  }
}

// Nested pockets, as a search with many entrances records them: balls of
// every size around a few centres (the first sectors of one order of the
// sectors each), with anything from 1 to 50 entrances, so that each sector
// is held by dozens of survivors with every entrance count, the container
// of a bubble is sometimes the smallest one around it and sometimes the
// largest, and the survivors holding a sector take many nodes of the
// holder index.
TEST_F(TrimTest, AgreesWithThePairwiseRuleOnNestedPockets) {
  std::mt19937 random(4242);
  constexpr uint16_t kSectors = 80;
  for (int round = 0; round < 12; ++round) {
    std::vector<std::vector<uint16_t>> orders(3);
    for (std::vector<uint16_t>& order : orders) {
      for (uint16_t s = 1; s <= kSectors; ++s) order.push_back(s);
      std::shuffle(order.begin(), order.end(), random);
    }
    std::vector<Prospect> prospects;
    std::vector<Model> models;
    const int count = 200 + int(random() % 200);
    for (int n = 0; n < count; ++n) {
      const std::vector<uint16_t>& order = orders[random() % orders.size()];
      Prospect p;
      p.sectors.assign(order.begin(), order.begin() + 1 + random() % 60);
      const uint32_t entrances = 1 + random() % 50;
      for (uint32_t e = 1; e < entrances; ++e)
        p.moreEntrances.push_back(p.sectors[random() % p.sectors.size()]);
      prospects.push_back(p);
      models.push_back({p.sectors, entrances, 0, false});
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    expectTrimmedTo(naiveSurvivors(models), prospects, models,
                    QVBubbleSet::Keeping::every);
  }
}

// A set that keeps only what is worth trimming forgets a bubble as soon as
// a later one shares all its sectors, as their first ones, with no more
// entrances; it still counts it, and fills up as the full set does.
TEST_F(TrimTest, SetForgetsBubblesThatTheNextOfTheirGrowthOvertakes) {
  const std::vector<uint16_t> grown{10, 11, 12, 13, 14, 15};
  const uint16_t door = 11;
  QVBubbleSet set(6, QVBubbleSet::Keeping::worthTrimming);
  // Entrances: 1 + sectorCount - frontier.
  ASSERT_TRUE(set.addGrowth(grown.data(), 3, 2, &door, 1, false));  // 2
  ASSERT_TRUE(set.addGrowth(grown.data(), 4, 3, &door, 1, false));  // 2
  ASSERT_EQ(1u, set.heldCount()) << "as many entrances: the first goes";
  ASSERT_TRUE(set.addGrowth(grown.data(), 6, 4, &door, 1, false));  // 3
  ASSERT_EQ(2u, set.heldCount()) << "more entrances: the second stays";
  const uint16_t other[] = {20, 21};
  ASSERT_TRUE(set.addGrowth(other, 2, 2, nullptr, 0, false));
  ASSERT_EQ(3u, set.heldCount()) << "other sectors: nothing is overtaken";
  ASSERT_TRUE(set.addGrowth(other, 2, 2, nullptr, 0, true));
  ASSERT_EQ(3u, set.heldCount()) << "equal sectors and entrances";
  ASSERT_TRUE(set.addGrowth(grown.data(), 5, 5, nullptr, 0, false));  // 1
  ASSERT_EQ(4u, set.heldCount()) << "not the latest block: nothing shared";
  EXPECT_EQ(6u, set.count());
  EXPECT_TRUE(set.isFull());
  EXPECT_FALSE(set.addGrowth(other, 2, 2, nullptr, 0, false));
  EXPECT_EQ(6u, set.count());

  const Prospect held[] = {
      {{10, 11, 12, 13}, {13}, {11}, false},
      {{10, 11, 12, 13, 14, 15}, {14, 15}, {11}, false},
      {{20, 21}, {}, {}, true},
      {{10, 11, 12, 13, 14}, {}, {}, false},
  };
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_TRUE(isCopyOf(set[i], held[i])) << "bubble " << i;
}

// With several entrances a growth hands its candidates over as it finds
// them; a set that forgets counts each at once but holds them back until
// the growth ends, and then holds only those that no later candidate of the
// growth overtakes (fewer entrances than every later one): what adding
// them one by one would have left. A full set refuses the next one.
TEST_F(TrimTest, GrowthCandidatesAreHeldBackUntilTheGrowthEnds) {
  const std::vector<uint16_t> grown{10, 11, 12, 13, 14, 15, 16, 17, 18};
  const uint16_t doors[] = {11, 13, 13, 16};
  struct Candidate {
    uint32_t sectors, frontier, doors;  // entrances: 1 + sectors - frontier
    bool outsideInWarp;
  };
  const Candidate growth[] = {
      {4, 2, 1, false},  // 3 entrances
      {4, 3, 1, false},  // 2
      {7, 4, 2, false},  // 4
      {7, 6, 2, true},   // 2
      {9, 5, 3, true},   // 5
      {9, 7, 4, true},   // 3
  };
  for (const QVBubbleSet::Keeping keeping :
       {QVBubbleSet::Keeping::every, QVBubbleSet::Keeping::worthTrimming}) {
    const bool forgets = keeping == QVBubbleSet::Keeping::worthTrimming;
    SCOPED_TRACE(forgets ? "forgetting" : "keeping every one");
    QVBubbleSet set(10, keeping);
    for (const Candidate& c : growth)
      ASSERT_TRUE(set.addCandidate(grown.data(), c.sectors, c.frontier, doors,
                                   c.doors, c.outsideInWarp));
    EXPECT_EQ(6u, set.count());
    EXPECT_EQ(forgets ? 0u : 6u, set.heldCount());
    set.endGrowth();
    const Prospect second = {{10, 11, 12, 13}, {13}, {11}, false};
    const Prospect fourth = {{10, 11, 12, 13, 14, 15, 16}, {16}, {11, 13}, true};
    const Prospect last = {
        {10, 11, 12, 13, 14, 15, 16, 17, 18}, {17, 18}, {11, 13, 13, 16}, true};
    if (forgets) {
      ASSERT_EQ(2u, set.heldCount());
      EXPECT_TRUE(isCopyOf(set[0], fourth));
      EXPECT_TRUE(isCopyOf(set[1], last));
    } else {
      ASSERT_EQ(6u, set.heldCount());
      EXPECT_TRUE(isCopyOf(set[1], second));
      EXPECT_TRUE(isCopyOf(set[3], fourth));
      EXPECT_TRUE(isCopyOf(set[5], last));
    }
  }
  QVBubbleSet small(2, QVBubbleSet::Keeping::worthTrimming);
  EXPECT_TRUE(small.addCandidate(grown.data(), 4, 2, doors, 1, false));
  EXPECT_TRUE(small.addCandidate(grown.data(), 7, 4, doors, 2, false));
  EXPECT_FALSE(small.addCandidate(grown.data(), 9, 5, doors, 3, false));
  small.endGrowth();
  EXPECT_EQ(2u, small.count());
  EXPECT_EQ(2u, small.heldCount());  // 3 entrances, then 4: both stay
}

}  // namespace
