// The figures that the README, docs/formats.md and the manual pages give
// for the bundled 5000-sector sample, checked against the program: what /x
// lets through, the pocket behind sector 1223 in the README's picture, and
// how many back doors lead only to other members.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BubbleReport.h"
#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// Searches the sample for bubbles of at least 6 sectors with `settings`
// added, and reads the report back.
std::vector<report::Bubble> searchSample(const std::vector<std::string>& settings) {
  TempDir dir;
  std::vector<std::string> args = {
      "/m6", "/n5000",
      "/s" + std::string(ZARNOOK_EXAMPLES_DIR) + "/sectors.txt",
      "/obubbles.lst"};
  args.insert(args.end(), settings.begin(), settings.end());
  const RunResult run = testsupport::runProgram(dir.path(), args);
  EXPECT_EQ(0, run.status) << run.out;
  std::string report;
  EXPECT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  std::istringstream in(report);
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  EXPECT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  return bubbles;
}

unsigned largest(const std::vector<report::Bubble>& bubbles) {
  unsigned most = 0;
  for (const report::Bubble& bubble : bubbles)
    most = std::max(most, bubble.memberCount);
  return most;
}

// The member counts of the bubbles whose primary entrance is `entrance`.
std::multiset<unsigned> behind(const std::vector<report::Bubble>& bubbles,
                               report::Sector entrance) {
  std::multiset<unsigned> counts;
  for (const report::Bubble& bubble : bubbles)
    if (bubble.primaryEntrance() == entrance) counts.insert(bubble.memberCount);
  return counts;
}

bool holds(const report::Bubble& bubble, report::Sector s) {
  return std::find(bubble.members.begin(), bubble.members.end(), s) !=
         bubble.members.end();
}

// The growth tests its capacity with a sector's whole warp count, so /x25
// finds nothing above 23 sectors, though larger /x find 25 and 27 behind
// sector 1223.
TEST(SampleFigures, XLetsThroughBubblesAFewSectorsSmaller) {
  struct Case {
    const char* x;
    unsigned largest;
    std::multiset<unsigned> behind1223;
  };
  const Case cases[] = {
      {"/x25", 23, {6, 23}},
      {"/x27", 25, {6, 23, 25}},
      {"/x29", 27, {27}},
  };
  for (const Case& c : cases) {
    const std::vector<report::Bubble> bubbles = searchSample({c.x});
    EXPECT_EQ(c.largest, largest(bubbles)) << c.x;
    EXPECT_EQ(c.behind1223, behind(bubbles, 1223)) << c.x;
  }
}

// A bubble with fewer entrances than /e allows may pass /x.
TEST(SampleFigures, FewerEntrancesThanAllowedPassX) {
  const std::vector<report::Bubble> bubbles =
      searchSample({"/x29", "/e5", "/r100000"});
  bool found = false;
  for (const report::Bubble& bubble : bubbles)
    if (bubble.memberCount == 30 && bubble.entrances.size() == 1) found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(30u, largest(bubbles));
}

// The README's picture: /x25's largest bubble leaves 149 and 3834 outside
// 1223; 149 is a dead-end pocket that /x29 takes in, and from /x30 on the
// bubble behind 3834 holds them all.
TEST(SampleFigures, PictureShowsOnePartOfThePocketBehind3834) {
  const std::vector<report::Bubble> x25 = searchSample({"/x25"});
  for (const report::Bubble& bubble : x25) {
    if (bubble.primaryEntrance() != 1223 || bubble.memberCount != 23) continue;
    EXPECT_FALSE(holds(bubble, 149));
    EXPECT_FALSE(holds(bubble, 3834));
  }
  for (const report::Bubble& bubble : searchSample({"/x29"})) {
    if (bubble.primaryEntrance() != 1223) continue;
    for (report::Sector s : {149, 86, 2410, 3635}) {
      EXPECT_TRUE(holds(bubble, s)) << s;
    }
  }
  const std::vector<report::Bubble> x30 = searchSample({"/x30"});
  EXPECT_EQ(std::multiset<unsigned>{}, behind(x30, 1223));
  ASSERT_EQ(std::multiset<unsigned>{28}, behind(x30, 3834));
  for (const report::Bubble& bubble : x30) {
    if (bubble.primaryEntrance() != 3834) continue;
    for (report::Sector s : {1223, 149, 4976}) {
      EXPECT_TRUE(holds(bubble, s)) << s;
    }
  }
}

// A back door's one-way warps lead outside the bubble or only to members:
// of the 30 back doors of the /e3 /r2000 report, 13 lead only to members.
TEST(SampleFigures, BackDoorsLeadingOnlyToMembers) {
  const std::vector<report::Bubble> bubbles =
      searchSample({"/x25", "/e3", "/r2000"});
  int doors = 0;
  int inner = 0;
  for (const report::Bubble& bubble : bubbles) {
    std::set<report::Sector> inside;
    for (const report::SectorLine& line : bubble.lines) inside.insert(line.sector);
    for (const report::SectorLine& line : bubble.lines) {
      if (std::find(bubble.backDoors.begin(), bubble.backDoors.end(),
                    line.sector) == bubble.backDoors.end())
        continue;
      ++doors;
      bool out = false;
      for (const report::OutWarp& warp : line.out)
        if (warp.mark == report::WarpMark::OneWay && inside.count(warp.target) == 0)
          out = true;
      if (!out) ++inner;
    }
  }
  EXPECT_EQ(30, doors);
  EXPECT_EQ(13, inner);
}

}  // namespace
