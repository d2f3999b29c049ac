// zarnook-atlas's routes: from home to every sector and back, against every
// shortest route listed here by brute force, on maps with one-way warps,
// dead ends and ties; each bubble's route to its nearest entrance; and the
// routes in the JSON export of the sample, walked over its sector data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AtlasBubbles.h"
#include "AtlasMap.h"
#include "AtlasRoutes.h"
#include "BubbleReport.h"
#include "TestSupport.h"

using nlohmann::json;
using testsupport::RunResult;
using testsupport::TempDir;

namespace {

using Path = std::vector<uint16_t>;
using Warps = std::vector<std::pair<uint16_t, uint16_t>>;

void build(QVSectorArray& map, uint16_t total, const Warps& warps) {
  map.rebuild(total);
  for (const auto& [from, to] : warps) map.addWarp(from, to);
}

// Every route from `from` to `to` of exactly `length` warps that visits no
// sector twice, by trying every warp; the smallest in dictionary order is
// the one the atlas must choose, and none at all means no route.
void allRoutes(const QVSectorArray& map, Path& route, uint16_t to, int length,
               std::vector<Path>& found) {
  if (route.back() == to) {
    if (int(route.size()) - 1 == length) found.push_back(route);
    return;
  }
  if (int(route.size()) - 1 == length) return;
  const QVSector& sector = map.sector(route.back());
  for (int k = 0; k < sector.outCount(); ++k) {
    const uint16_t next = sector.outWarp(k).sector;
    if (std::find(route.begin(), route.end(), next) != route.end()) continue;
    route.push_back(next);
    allRoutes(map, route, to, length, found);
    route.pop_back();
  }
}

// The smallest of the shortest routes, or an empty one.
Path expectedRoute(const QVSectorArray& map, uint16_t from, uint16_t to) {
  for (int length = 0; length < map.count(); ++length) {
    std::vector<Path> found;
    Path route{from};
    allRoutes(map, route, to, length, found);
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
}

void expectRoutesOf(const QVSectorArray& map, const std::string& what) {
  for (uint16_t home = 1; home <= map.count(); ++home) {
    const atlas::HomeRoutes routes(map, home);
    for (uint16_t s = 1; s <= map.count(); ++s) {
      SCOPED_TRACE(what + ", home " + std::to_string(home) + ", sector " +
                   std::to_string(s));
      const Path there = expectedRoute(map, home, s);
      EXPECT_EQ(there, routes.routeFromHome(s));
      EXPECT_EQ(there.empty() ? atlas::kUnreachable : int(there.size()) - 1,
                routes.distancesFromHome()[s]);
      EXPECT_EQ(expectedRoute(map, s, home), routes.routeToHome(s));
    }
    EXPECT_EQ(routes.distancesFromHome(),
              atlas::HomeRoutes(map, home, atlas::HomeRoutes::Find::kDistances)
                  .distancesFromHome());
  }
}

TEST(AtlasRoutes, AreTheFirstOfTheShortestRoutesInSectorOrder) {
  struct Case {
    const char* what;
    uint16_t total;
    Warps warps;
  };
  const Case cases[] = {
      // 1 -> 3 is added first, but 1, 2, 4, 5 comes before 1, 3, 4, 5.
      {"a tie decided at the first step",
       5, {{1, 3}, {1, 2}, {3, 4}, {2, 4}, {4, 5}}},
      // Taking warps in the order they were added would reach 5 from 3 and
      // 6 from 5: 1, 3, 5, 6; the first route is 1, 2, 4, 6.
      {"a tie decided further on",
       6, {{1, 3}, {1, 2}, {3, 5}, {2, 5}, {2, 4}, {5, 6}, {4, 6}}},
      {"one way only: 1 -> 2 -> 3 and 3 has no way back", 3, {{1, 2}, {2, 3}}},
      {"a one-way loop: the way back is longer",
       4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {2, 1}}},
      {"no route: two islands",
       5, {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {4, 5}, {5, 4}}},
      {"a sector warping to itself", 3, {{1, 1}, {1, 2}, {2, 3}, {3, 1}}},
  };
  for (const Case& c : cases) {
    QVSectorArray map;
    build(map, c.total, c.warps);
    expectRoutesOf(map, c.what);
  }
}

// Small random maps, some warps one-way, with as many ties as short routes
// give; every home against every sector.
TEST(AtlasRoutes, MatchBruteForceOnRandomMaps) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    testsupport::Random random(seed);
    const uint16_t total = uint16_t(6 + random.below(7));
    QVSectorArray map;
    map.rebuild(total);
    for (int n = 0; n < total * 2; ++n) {
      const uint16_t a = uint16_t(1 + random.below(total));
      const uint16_t b = uint16_t(1 + random.below(total));
      const bool bothWays = random.below(3) != 0;
      if (map.sector(a).outCount() < 6) map.addWarp(a, b);
      if (bothWays && map.sector(b).outCount() < 6) map.addWarp(b, a);
    }
    expectRoutesOf(map, "seed " + std::to_string(seed));
  }
}

TEST(AtlasRoutes, TellOneWayStepsBySectorsTheyLeave) {
  QVSectorArray map;
  build(map, 4, {{1, 2}, {2, 1}, {2, 3}, {3, 4}, {4, 1}});
  const atlas::HomeRoutes routes(map, 1);
  EXPECT_FALSE(routes.isOneWay(1, 2));
  EXPECT_FALSE(routes.isOneWay(2, 1));
  EXPECT_TRUE(routes.isOneWay(2, 3));
  EXPECT_TRUE(routes.isOneWay(4, 1));
}

// A report of one bubble behind entrances 10 and 20, to give the routes
// their ends.
std::vector<report::Bubble> twoEntrances() {
  std::istringstream in(
      "2-sector bubble with 2 entrances at:\n"
      "    20    10\n"
      "\n"
      "Sectors in bubble:\n"
      " 11    12  \n"
      "\n"
      "Sector    20  -    12  \n"
      "Sector    10  -    11  \n"
      "Sector    11  -  {   10}   12  \n"
      "Sector    12  -    11    {   20}\n"
      "\n"
      "--------------------------------------------------------------------------------\n"
      "\n");
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  EXPECT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  return bubbles;
}

TEST(AtlasRoutes, LeadToTheLowestOfTheNearestEntrancesAndBack) {
  struct Case {
    const char* what;
    Warps warps;
    Path route;
    Path oneWay;
    Path routeBack;
    Path oneWayBack;
  };
  const Warps bubble = {{10, 11}, {11, 10}, {11, 12}, {12, 11},
                        {12, 20}, {20, 12}};
  const Case cases[] = {
      {"both two warps away: 10, though the report names 20 first",
       {{1, 2}, {2, 1}, {2, 10}, {10, 2}, {1, 3}, {3, 1}, {3, 20}, {20, 3}},
       {1, 2, 10}, {}, {10, 2, 1}, {}},
      {"20 nearer, reached by a one-way warp; its way back is longer",
       {{1, 20}, {1, 2}, {2, 1}, {2, 10}, {10, 2}, {3, 1}, {20, 3}},
       {1, 20}, {1}, {20, 3, 1}, {20, 3}},
      {"reached one way only: no way back",
       {{1, 10}}, {1, 10}, {1}, {}, {}},
      {"no entrance reached", {{10, 1}}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVSectorArray map;
    Warps warps = bubble;
    warps.insert(warps.end(), c.warps.begin(), c.warps.end());
    build(map, 30, warps);
    const std::vector<report::Bubble> bubbles = twoEntrances();
    std::vector<atlas::BubbleFacts> facts = atlas::describeBubbles(bubbles, {});
    atlas::addRoutes(atlas::HomeRoutes(map, 1), facts);
    EXPECT_EQ(c.route, facts[0].route.sectors);
    EXPECT_EQ(c.oneWay, facts[0].route.oneWayFrom);
    EXPECT_EQ(c.routeBack, facts[0].routeBack.sectors);
    EXPECT_EQ(c.oneWayBack, facts[0].routeBack.oneWayFrom);
  }
}

// ---- The JSON export of the sample ------------------------------------

const std::string kExamples = ZARNOOK_EXAMPLES_DIR;
const std::string kSectors = kExamples + "/sectors.txt";

using Adjacency = std::vector<std::vector<int>>;  // by sector

// The warps of a sector data file, read here without the program's
// readers, each sector's lowest-numbered first; and the same reversed.
void readWarps(Adjacency& out, Adjacency& in) {
  out.assign(5001, {});
  in.assign(5001, {});
  std::string text;
  ASSERT_TRUE(testsupport::readFile(kSectors, text));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream numbers(line);
    int sector = 0;
    numbers >> sector;
    for (int target; numbers >> target;) {
      out[sector].push_back(target);
      in[target].push_back(sector);
    }
  }
  for (std::vector<int>& targets : out) std::sort(targets.begin(), targets.end());
}

constexpr int kNowhere = -1;

std::vector<int> distancesFrom(const Adjacency& warps, int start) {
  std::vector<int> distance(warps.size(), kNowhere);
  distance[size_t(start)] = 0;
  for (std::deque<int> queue{start}; !queue.empty(); queue.pop_front())
    for (int next : warps[size_t(queue.front())])
      if (distance[size_t(next)] == kNowhere) {
        distance[size_t(next)] = distance[size_t(queue.front())] + 1;
        queue.push_back(next);
      }
  return distance;
}

// The first in sector order of the shortest routes from `from` to `to`,
// walked forwards: each step to the lowest-numbered sector one warp nearer
// `to` (distances to `to` over the reversed warps).
json firstShortestRoute(const Adjacency& out, const Adjacency& in, int from,
                        int to) {
  const std::vector<int> left = distancesFrom(in, to);
  if (left[size_t(from)] == kNowhere) return nullptr;
  json route = {from};
  for (int at = from; at != to; route.push_back(at))
    for (int next : out[size_t(at)])
      if (left[size_t(next)] == left[size_t(at)] - 1) {
        at = next;
        break;
      }
  return route;
}

json oneWaySteps(const Adjacency& out, const json& route) {
  if (route.is_null()) return nullptr;
  json from = json::array();
  for (size_t i = 1; i < route.size(); ++i) {
    const std::vector<int>& back = out[route[i].get<size_t>()];
    if (std::count(back.begin(), back.end(), route[i - 1].get<int>()) == 0)
      from.push_back(route[i - 1]);
  }
  return from;
}

TEST(AtlasRoutesJson, WalkTheSampleFromSeveralHomes) {
  TempDir dir;
  const RunResult search = testsupport::runProgram(
      dir.path(), {"/m6", "/x25", "/n5000", "/s" + kSectors, "/obubbles.lst"});
  ASSERT_EQ(0, search.status) << search.out;
  Adjacency out, in;
  readWarps(out, in);
  int oneWaySeen = 0;
  for (int home : {1, 61, 2500, 4999}) {
    SCOPED_TRACE("home " + std::to_string(home));
    const RunResult run = testsupport::runCommand(
        dir.path(), ZARNOOK_ATLAS_BINARY,
        {"--json", "--sectors", kSectors, "--home", std::to_string(home),
         "bubbles.lst"});
    ASSERT_EQ(0, run.status) << run.err;
    const std::vector<int> distance = distancesFrom(out, home);
    const json atlas = json::parse(run.out);
    for (const json& bubble : atlas["bubbles"]) {
      SCOPED_TRACE("bubble at " + bubble["entrances"][0].dump());
      size_t nearest = 0;
      for (size_t entrance : bubble["entrances"])
        if (distance[entrance] != kNowhere &&
            (nearest == 0 || distance[entrance] < distance[nearest] ||
             (distance[entrance] == distance[nearest] && entrance < nearest)))
          nearest = entrance;
      ASSERT_NE(0, nearest) << "every bubble of the sample is reached";
      const json route = firstShortestRoute(out, in, home, int(nearest));
      EXPECT_EQ(route, bubble["route"]);
      EXPECT_EQ(bubble["distance"].get<size_t>() + 1, bubble["route"].size());
      EXPECT_EQ(oneWaySteps(out, route), bubble["routeOneWay"]);
      const json back = firstShortestRoute(out, in, int(nearest), home);
      EXPECT_EQ(back, bubble["routeBack"]);
      EXPECT_EQ(oneWaySteps(out, back), bubble["routeBackOneWay"]);
      oneWaySeen += int(bubble["routeOneWay"].size() + bubble["routeBackOneWay"].size());
    }
  }
  EXPECT_GT(oneWaySeen, 0) << "some route of the sample takes a one-way warp";
}

}  // namespace
