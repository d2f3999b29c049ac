// The search must find exactly what the plain algorithm finds: every sector
// tried as entrance, every split of its neighbours, a breadth-first growth
// with list scans for membership. This test keeps such a plain version and
// compares the prospects of both, bubble by bubble, on random universes
// under many combinations of settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "TestSupport.h"
#include "map/QVSector.h"
#include "search/BubbleSearch.h"
#include "search/QVBubble.h"
#include "search/SearchLimits.h"

namespace {

using List = std::vector<uint16_t>;

bool has(const List& list, uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

struct PlainBubble {
  List sectors;
  List entrances;
  List backDoors;
  bool outsideInWarp = false;
};

// The search as first described: lists searched from end to end.
class PlainSearch {
 public:
  PlainSearch(const QVSectorArray& map, const SearchLimits& limits)
      : map_(map), limits_(limits) {}

  std::vector<PlainBubble> run() {
    for (uint32_t e = 1; e <= map_.count(); ++e)
      if (!prospect(uint16_t(e))) break;
    return prospects_;
  }

 private:
  uint32_t limit() const { return limits_.bubbleCapacity(); }

  bool prospect(uint16_t e) {
    const QVSector& entrance = map_.sector(e);
    const int n = entrance.outCount();
    if (limits_.tunnelEntrance) {
      for (int r = 0; r < n; ++r)
        if (seed(e, ~(1u << r)) && !traverse(e)) return false;
      return true;
    }
    if (n < 2) return true;
    for (uint32_t mask = 1; mask <= (1u << n) - 2; ++mask)
      if (seed(e, mask) && !traverse(e)) return false;
    return true;
  }

  // Seeds the bubble at e, the neighbours of the mask's bits outside and the
  // others inside. A neighbour that is e itself (a warp to itself) goes in
  // neither list. False when there is nothing to grow: the seed is the
  // entrance alone, or too large.
  bool seed(uint16_t e, uint32_t mask) {
    const QVSector& entrance = map_.sector(e);
    bubble_ = PlainBubble{{e}, {e}, {}, false};
    blocked_.clear();
    for (int k = 0; k < entrance.outCount(); ++k) {
      const uint16_t t = entrance.outWarp(k).sector;
      if (t == e) continue;
      if (mask >> k & 1u)
        blocked_.push_back(t);
      else
        bubble_.sectors.push_back(t);
    }
    return bubble_.sectors.size() > 1 && bubble_.sectors.size() <= limit();
  }

  bool uncharted(uint16_t s, bool asTarget) const {
    const QVSector& sector = map_.sector(s);
    if (limits_.avoidUnexplored) return !sector.explored;
    if (asTarget) return sector.outCount() == 0;
    return sector.outCount() == 0 && !sector.explored;
  }

  bool traverse(uint16_t) {
    bool valid = true;
    size_t cursor = 1;
    for (bool done = false; !done;) {
      const uint16_t current = bubble_.sectors[cursor];
      if (uncharted(current, false)) {
        valid = false;
        break;
      }
      if (!addWarps(current)) {
        valid = false;
        done = true;
      } else if (limits_.maxEntrances > 1) {
        const size_t total = bubble_.sectors.size();
        if (double(limits_.entMultiplier) * double(total - cursor) <
                double(cursor + 1) &&
            cursor + 1 > limits_.minSectors &&
            total - 1 - cursor < limits_.maxEntrances) {
          PlainBubble candidate = bubble_;
          for (size_t k = cursor + 1; k < total; ++k)
            candidate.entrances.push_back(bubble_.sectors[k]);
          if (!limits_.bogusBubbles || bogus(candidate))
            if (!keep(candidate)) return false;
        }
      }
      ++cursor;
      if (cursor + 1 > bubble_.sectors.size()) done = true;
    }
    if (valid && bubble_.sectors.size() > limits_.minSectors &&
        (!limits_.bogusBubbles || bogus(bubble_)))
      return keep(bubble_);
    return true;
  }

  bool addWarps(uint16_t cur) {
    const QVSector& s = map_.sector(cur);
    if (bubble_.sectors.size() + size_t(s.outCount()) > limit()) return false;
    for (int k = 0; k < s.outCount(); ++k) {
      const QVWarp& w = s.outWarp(k);
      if (uncharted(w.sector, true)) return false;
      if (w.oneWay) {
        bubble_.backDoors.push_back(cur);
      } else if (!has(bubble_.sectors, w.sector)) {
        if (has(blocked_, w.sector)) return false;
        bubble_.sectors.push_back(w.sector);
      }
    }
    if (bubble_.sectors.size() + s.inCount() > limit()) return false;
    for (size_t k = 0; k < s.inCount(); ++k) {
      const uint16_t source = s.inWarp(k).sector;
      if (has(bubble_.sectors, source)) continue;
      if (has(blocked_, source)) return false;
      if (limits_.bogusBubbles)
        bubble_.outsideInWarp = true;
      else
        bubble_.sectors.push_back(source);
    }
    return true;
  }

  bool bogus(const PlainBubble& b) const {
    if (!b.outsideInWarp) return false;
    for (size_t k = 1; k < b.sectors.size(); ++k) {
      if (has(b.entrances, b.sectors[k])) continue;
      const QVSector& s = map_.sector(b.sectors[k]);
      for (size_t w = 0; w < s.inCount(); ++w)
        if (s.inWarp(w).oneWay && !has(b.sectors, s.inWarp(w).sector))
          return true;
    }
    return false;
  }

  bool keep(const PlainBubble& b) {
    if (prospects_.size() >= limits_.maxBubbles) return false;
    prospects_.push_back(b);
    return true;
  }

  const QVSectorArray& map_;
  const SearchLimits limits_;
  PlainBubble bubble_;
  List blocked_;
  std::vector<PlainBubble> prospects_;
};

// How a random universe is made: extra warps per sector beyond the tree,
// the share of one-way tree warps and extra warps, and of explored sectors.
struct Shape {
  const char* name;
  uint32_t extraPerHundred;
  int treeOneWay, extraOneWay, explored;
};

const Shape kShapes[] = {
    {"mixed", 25, 8, 20, 85},
    {"sparse", 5, 5, 20, 95},
    {"one-way and dark", 35, 30, 50, 65},
    {"dense", 100, 3, 10, 92},
};

// A random universe shaped like a tree with extra warps, so that subtrees
// make pockets of many sizes; some warps are one-way, some sectors
// unexplored, a few warp to themselves.
void buildUniverse(QVSectorArray& map, uint64_t seed, uint16_t total,
                   const Shape& shape) {
  testsupport::Random random(seed);
  auto chance = [&](int percent) { return int(random.below(100)) < percent; };
  auto pick = [&](uint32_t below) { return uint32_t(random.below(below)); };
  map.rebuild(total);
  auto link = [&](uint16_t a, uint16_t b, bool bothWays) {
    if (map.sector(a).outCount() < 6 || map.sector(a).hasOutWarp(b))
      map.addWarp(a, b);
    if (bothWays &&
        (map.sector(b).outCount() < 6 || map.sector(b).hasOutWarp(a)))
      map.addWarp(b, a);
  };
  for (uint32_t s = 2; s <= total; ++s) {
    const uint16_t parent = uint16_t(1 + pick(s - 1));
    link(parent, uint16_t(s), !chance(shape.treeOneWay));
  }
  for (uint32_t extra = 0; extra < total * shape.extraPerHundred / 100; ++extra)
    link(uint16_t(1 + pick(total)), uint16_t(1 + pick(total)),
         !chance(shape.extraOneWay));
  for (uint32_t s = 1; s <= total; ++s)
    map.sector(uint16_t(s)).explored = chance(shape.explored) ? 1 : 0;
}

// Maps with no planted pockets, every sector explored unless `dark` says
// otherwise (percent): a triangular lattice wrapped into a ring (six
// two-way warps each, no cut sector), a random ring with a matching (three
// two-way warps each), the same with one-way warps from a fifth of the
// sectors into sector 1, three one-way warps out of every sector, a
// complete binary tree, a chain, a ring of cliques of four (each joined to
// the next by one warp: two sectors cut off every run of cliques), and two
// random rings with matchings joined by two warps (pockets as large as
// half the map with two entrances).
enum class Plain {
  kLattice,
  kExpander,
  kFunnel,
  kOneWay,
  kTree,
  kChain,
  kRingOfCliques,
  kTwinExpanders
};

struct PlainShape {
  const char* name;
  Plain plain;
  uint16_t size;
  int dark;
};

const PlainShape kPlainShapes[] = {
    {"lattice", Plain::kLattice, 144, 0},
    {"expander", Plain::kExpander, 150, 0},
    {"funnel", Plain::kFunnel, 160, 0},
    {"one-way", Plain::kOneWay, 120, 0},
    {"one-way, some dark", Plain::kOneWay, 130, 3},
    {"tree", Plain::kTree, 127, 0},
    {"chain", Plain::kChain, 90, 0},
    {"ring of cliques", Plain::kRingOfCliques, 120, 0},
    {"twin expanders", Plain::kTwinExpanders, 140, 0},
    {"twin expanders, some dark", Plain::kTwinExpanders, 140, 2},
};

void buildPlain(QVSectorArray& map, uint64_t seed, const PlainShape& shape) {
  testsupport::Random random(seed);
  const uint16_t total = shape.size;
  map.rebuild(total);
  auto hasRoom = [&](uint32_t s) {
    return map.sector(uint16_t(s)).outCount() < QVSector::kMaxOutWarps;
  };
  auto join = [&](uint32_t a, uint32_t b) {
    if (a == b || !hasRoom(a) || !hasRoom(b)) return;
    map.addWarp(uint16_t(a), uint16_t(b));
    map.addWarp(uint16_t(b), uint16_t(a));
  };
  auto oneWay = [&](uint32_t from, uint32_t to) {
    const QVSector& target = map.sector(uint16_t(to));
    if (from != to && hasRoom(from) && !target.hasOutWarp(uint16_t(from)))
      map.addWarp(uint16_t(from), uint16_t(to));
  };
  std::vector<uint32_t> order;
  for (uint32_t s = 1; s <= total; ++s) order.push_back(s);
  auto shuffle = [&] {
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[size_t(random.below(i))]);
  };
  switch (shape.plain) {
    case Plain::kLattice: {
      const uint32_t width = 12;
      for (uint32_t i = 0; i < total; ++i)
        for (uint32_t step : {1u, width - 1, width})
          join(i + 1, (i + step) % total + 1);
      break;
    }
    case Plain::kExpander:
    case Plain::kFunnel:
      shuffle();
      for (size_t i = 0; i < order.size(); ++i)
        join(order[i], order[(i + 1) % order.size()]);
      shuffle();
      for (size_t i = 0; i + 1 < order.size(); i += 2)
        join(order[i], order[i + 1]);
      if (shape.plain == Plain::kFunnel)
        for (uint32_t s = 2; s <= total; ++s)
          if (random.below(5) == 0) oneWay(s, 1);
      break;
    case Plain::kOneWay:
      for (uint32_t s = 1; s <= total; ++s)
        for (int k = 0; k < 3; ++k)
          oneWay(s, uint32_t(1 + random.below(total)));
      break;
    case Plain::kTree:
      for (uint32_t s = 2; s <= total; ++s) join(s / 2, s);
      break;
    case Plain::kChain:
      for (uint32_t s = 1; s < total; ++s) join(s, s + 1);
      break;
    case Plain::kRingOfCliques:
      for (uint32_t first = 1; first + 3 <= total; first += 4) {
        for (uint32_t a = first; a < first + 4; ++a)
          for (uint32_t b = a + 1; b < first + 4; ++b) join(a, b);
        join(first + 3, (first + 3) % total + 1);
      }
      break;
    case Plain::kTwinExpanders: {
      const size_t half = order.size() / 2;
      shuffle();
      for (size_t side = 0; side < 2; ++side) {
        const size_t begin = side * half;
        const size_t end = side == 0 ? half : order.size();
        for (size_t i = begin; i < end; ++i)
          join(order[i], order[i + 1 < end ? i + 1 : begin]);
        for (size_t i = begin; i + 1 < end; i += 2)
          join(order[i], order[(i + 7 - begin) % (end - begin) + begin]);
      }
      join(order[0], order[half]);
      join(order[half / 2], order[half + half / 2]);
      break;
    }
  }
  for (uint32_t s = 1; s <= total; ++s)
    map.sector(uint16_t(s)).explored =
        int(random.below(100)) < shape.dark ? 0 : 1;
}

struct Settings {
  uint16_t minimum, maximum;
  uint8_t entrances;
  float multiplier;
  bool tunnel, avoid, bogus, gobble;
  uint32_t maxBubbles;
};

class SearchReference : public testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    savedStdout_ = dup(STDOUT_FILENO);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), STDOUT_FILENO);
    std::fclose(null);
  }
  void TearDown() override {
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
  }

  // /g changes nothing: the search always preallocates its working bubble.
  static SearchLimits limitsOf(const Settings& s) {
    SearchLimits limits;
    limits.minSectors = s.minimum;
    limits.maxSectors = s.maximum;
    limits.maxEntrances = s.entrances;
    limits.entMultiplier = s.multiplier;
    limits.tunnelEntrance = s.tunnel;
    limits.avoidUnexplored = s.avoid;
    limits.bogusBubbles = s.bogus;
    limits.maxBubbles = s.maxBubbles;
    return limits;
  }

  int savedStdout_ = -1;

  // Runs both searches on the universe of `seed` and compares their
  // prospects in order; returns how many there were.
  static int compare(const Settings& settings, uint64_t seed, uint16_t size,
                     const Shape& shape) {
    QVSectorArray map;
    buildUniverse(map, seed, size, shape);
    return compareOn(map, settings);
  }

  static int compareOn(QVSectorArray& map, const Settings& settings) {
    const SearchLimits limits = limitsOf(settings);
    map.setOneWayStatus();
    const std::vector<PlainBubble> expected = PlainSearch(map, limits).run();
    QVBubbleSet found(limits.maxBubbles);
    BubbleSearch(map, limits, found).run();
    EXPECT_EQ(expected.size(), found.count());
    if (expected.size() != found.count()) return 0;
    for (uint32_t i = 0; i < found.count(); ++i) {
      SCOPED_TRACE(testing::Message() << "bubble " << i);
      const QVBubble bubble = found[i];
      EXPECT_EQ(expected[i].sectors, bubble.sectors());
      EXPECT_EQ(expected[i].entrances, bubble.entrances());
      EXPECT_EQ(expected[i].backDoors, bubble.backDoors());
      EXPECT_EQ(expected[i].outsideInWarp, bubble.outsideInWarp);
    }
    compareTrimmed(map, limits, found);
    return int(found.count());
  }

  // The run records its prospects in a set that forgets the ones a later
  // bubble of the same growth overtakes: trimmed, it gives the same bubbles
  // as the full set.
  static void compareTrimmed(const QVSectorArray& map,
                             const SearchLimits& limits,
                             const QVBubbleSet& found) {
    QVBubbleSet forgetting(limits.maxBubbles,
                           QVBubbleSet::Keeping::worthTrimming);
    BubbleSearch(map, limits, forgetting).run();
    EXPECT_EQ(found.count(), forgetting.count());
    QVBubbleSet expected(limits.maxBubbles);
    found.trimBubblesTo(expected);
    QVBubbleSet trimmed(limits.maxBubbles);
    forgetting.trimBubblesTo(trimmed);
    ASSERT_EQ(expected.count(), trimmed.count());
    for (uint32_t i = 0; i < trimmed.count(); ++i) {
      SCOPED_TRACE(testing::Message() << "trimmed bubble " << i);
      const QVBubble want = expected[i];
      const QVBubble got = trimmed[i];
      EXPECT_EQ(want.sectors(), got.sectors());
      EXPECT_EQ(want.entrances(), got.entrances());
      EXPECT_EQ(want.backDoors(), got.backDoors());
      EXPECT_EQ(want.outsideInWarp, got.outsideInWarp);
    }
  }
};

TEST_F(SearchReference, FindsExactlyWhatThePlainSearchFinds) {
  const Settings table[] = {
      {5, 50, 1, 2.0f, false, false, false, false, 100000},
      {2, 12, 1, 2.0f, false, false, false, true, 100000},
      {3, 20, 3, 2.0f, false, false, false, false, 100000},
      {3, 20, 4, 2.5f, false, true, false, false, 100000},
      {2, 15, 2, 2.0f, true, false, false, false, 100000},
      {2, 15, 3, 2.0f, false, false, true, false, 100000},
      {2, 30, 5, 3.0f, true, true, true, true, 100000},
      {2, 3, 1, 2.0f, false, false, false, false, 100000},
      {2, 4, 2, 2.0f, false, false, false, false, 100000},
      {2, 25, 3, 2.0f, false, false, false, false, 40},
  };
  int compared = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    for (const Settings& settings : table) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      compared +=
          compare(settings, seed, uint16_t(100 + seed * 13), kShapes[0]);
    }
  }
  // The universes must give the comparison something to bite on.
  EXPECT_GT(compared, 1000);
}

// The single-entrance search skips attempts that must fail; with several
// entrances it grows every attempt. Both must find exactly what the plain
// search finds, in every kind of universe, with pockets cut off by the size
// limit (small /x) or not at all (/x beyond the universe), with /t, /a, /f
// and /g, and with a prospect set that fills up in mid-search.
TEST_F(SearchReference, EveryShapeAndSettingMatchesThePlainSearch) {
  const Settings table[] = {
      {0, 2, 1, 2.0f, false, false, false, false, 100000},
      {2, 6, 1, 2.0f, false, false, false, false, 100000},
      {1, 12, 1, 2.0f, false, false, false, false, 100000},
      {5, 50, 1, 2.0f, false, false, false, false, 100000},
      {2, 1000, 1, 2.0f, false, false, false, false, 100000},
      {2, 1000, 1, 2.0f, true, false, false, false, 100000},
      {2, 8, 1, 2.0f, true, true, false, false, 100000},
      {2, 1000, 1, 2.0f, false, true, false, true, 100000},
      {2, 10, 1, 2.0f, false, false, true, false, 100000},
      {2, 1000, 1, 2.0f, true, false, true, true, 100000},
      {1, 10, 1, 2.0f, false, false, false, false, 7},
      {2, 10, 2, 2.0f, false, false, false, false, 100000},
      {2, 1000, 2, 2.0f, false, false, false, false, 100000},
      {2, 1000, 2, 2.0f, true, true, false, false, 100000},
      {3, 20, 3, 3.5f, false, true, false, true, 100000},
      {2, 40, 4, 2.0f, true, false, true, false, 100000},
      {2, 1000, 5, 2.0f, false, false, false, false, 100000},
      {4, 30, 5, 5.0f, false, true, true, false, 100000},
      {2, 12, 5, 2.0f, false, false, false, true, 25},
  };
  int compared = 0;
  for (const Shape& shape : kShapes) {
    for (uint64_t seed = 101; seed <= 106; ++seed) {
      for (const Settings& settings : table) {
        SCOPED_TRACE(testing::Message()
                     << shape.name << ", seed " << seed << ", /m"
                     << settings.minimum << " /x" << settings.maximum << " /e"
                     << int(settings.entrances));
        compared +=
            compare(settings, seed, uint16_t(150 + seed % 100 * 40), shape);
      }
    }
  }
  EXPECT_GT(compared, 5000);
}

// Where bubbles may be as large as the map, the single-entrance search
// proves at once that most attempts must fail: from the two-way parts left
// when the entrance is removed, and from which sectors still reach which
// over warps. On maps with no pockets at all that is nearly every attempt.
// So does the two-entrance search, from the two-way warps that join an
// entrance's neighbours whichever one other sector is removed too: the
// ring of cliques and the twin expanders are cut by pairs of sectors.
TEST_F(SearchReference, PlainMapsMatchThePlainSearch) {
  const Settings table[] = {
      {2, 1000, 1, 2.0f, false, false, false, false, 100000},
      {2, 1000, 1, 2.0f, true, false, false, false, 100000},
      {2, 1000, 1, 2.0f, false, true, false, true, 100000},
      {2, 1000, 1, 2.0f, false, false, true, false, 100000},
      {2, 1000, 2, 2.0f, false, false, true, false, 100000},
      {2, 1000, 2, 2.0f, false, false, false, false, 100000},
      {2, 1000, 2, 1.0f, true, false, false, false, 100000},
      {0, 1000, 2, 0.5f, false, false, false, false, 100000},
      {3, 1000, 2, 3.0f, true, false, false, false, 100000},
      {1, 40, 2, 2.0f, false, true, false, false, 100000},
      {2, 1000, 2, 2.0f, false, false, false, false, 9},
      {2, 1000, 3, 2.0f, true, false, true, false, 100000},
      {1, 1000, 1, 2.0f, false, false, false, false, 100000},
      {4, 30, 1, 2.0f, false, false, false, false, 100000},
      {1, 5, 1, 2.0f, false, false, false, false, 100000},
      {2, 1000, 1, 2.0f, false, false, false, false, 5},
      {2, 60, 3, 2.0f, false, false, false, false, 100000},
  };
  int compared = 0;
  for (const PlainShape& shape : kPlainShapes) {
    for (uint64_t seed = 201; seed <= 203; ++seed) {
      for (const Settings& settings : table) {
        SCOPED_TRACE(testing::Message()
                     << shape.name << ", seed " << seed << ", /m"
                     << settings.minimum << " /x" << settings.maximum << " /e"
                     << int(settings.entrances));
        QVSectorArray map;
        buildPlain(map, seed, shape);
        compared += compareOn(map, settings);
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// The search keeps the in-warps of a sector in its node when there are
// few, elsewhere when there are many: the universes above must have
// sectors of the second kind too.
TEST_F(SearchReference, UniversesHaveSectorsWithManyInWarps) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    QVSectorArray map;
    buildUniverse(map, 101, 150 + 101 % 100 * 40, shape);
    size_t most = 0;
    for (uint32_t s = 1; s <= map.count(); ++s)
      most = std::max(most, map.sector(uint16_t(s)).inCount());
    EXPECT_GT(most, size_t(SearchMap::kNearInWarps));
  }
}

}  // namespace
