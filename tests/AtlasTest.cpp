// zarnook-atlas: its JSON export against the report reader and against a
// breadth-first search of the map done here, the map merged as zarnook
// merges it, real exits and unexplored members, and every way its input
// can be refused, with nothing written.
//
// The reports are written by zarnook in the test from the bundled samples:
// the 5000-sector sector data file (44 bubbles with /m6 /x25) and the
// 1000-sector database with its plot captures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AtlasBubbles.h"
#include "AtlasMap.h"
#include "BubbleReport.h"
#include "TestSupport.h"

using nlohmann::json;
using testsupport::RunResult;
using testsupport::TempDir;

namespace {

const std::string kExamples = ZARNOOK_EXAMPLES_DIR;
const std::string kSectors = kExamples + "/sectors.txt";

RunResult runAtlas(const std::string& directory,
                   const std::vector<std::string>& args) {
  return testsupport::runCommand(directory, ZARNOOK_ATLAS_BINARY, args);
}

// Runs zarnook in `dir` and returns the report it wrote there.
std::string report(const TempDir& dir, std::vector<std::string> args,
                   const std::string& name = "bubbles.lst") {
  args.push_back("/o" + name);
  const RunResult run = testsupport::runProgram(dir.path(), args);
  EXPECT_EQ(0, run.status) << run.out;
  return dir.file(name);
}

std::string sampleReport(const TempDir& dir) {
  return report(dir, {"/m6", "/x25", "/n5000", "/s" + kSectors});
}

json atlasJson(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--json");
  const RunResult run = runAtlas(dir.path(), args);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  return json::parse(run.out);
}

std::vector<report::Bubble> readBubbles(const std::string& path) {
  std::string text;
  EXPECT_TRUE(testsupport::readFile(path, text));
  std::istringstream in(text);
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  EXPECT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  return bubbles;
}

// The out-warps of a sector data file, read here without the program's
// readers: "sector target ..." per line.
std::map<int, std::vector<int>> warpsOf(const std::string& path) {
  std::string text;
  EXPECT_TRUE(testsupport::readFile(path, text));
  std::map<int, std::vector<int>> warps;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream numbers(line);
    int sector = 0;
    if (!(numbers >> sector)) continue;
    for (int target; numbers >> target;) warps[sector].push_back(target);
  }
  return warps;
}

std::map<int, int> breadthFirst(const std::map<int, std::vector<int>>& warps,
                                int home) {
  std::map<int, int> distance{{home, 0}};
  for (std::deque<int> queue{home}; !queue.empty(); queue.pop_front()) {
    const auto found = warps.find(queue.front());
    if (found == warps.end()) continue;
    for (int next : found->second)
      if (distance.emplace(next, distance[queue.front()] + 1).second)
        queue.push_back(next);
  }
  return distance;
}

json expectedDistance(const std::map<int, int>& distance,
                      const report::Bubble& bubble) {
  json nearest = nullptr;
  for (report::Sector entrance : bubble.entrances) {
    const auto found = distance.find(entrance);
    if (found != distance.end() &&
        (nearest.is_null() || found->second < nearest.get<int>()))
      nearest = found->second;
  }
  return nearest;
}

TEST(AtlasJson, HoldsTheBubblesTheReportReaderReads) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  const std::vector<report::Bubble> bubbles = readBubbles(path);
  const json atlas = atlasJson(dir, {path});
  ASSERT_EQ(44u, bubbles.size());
  ASSERT_EQ(bubbles.size(), atlas["bubbles"].size());
  EXPECT_FALSE(atlas.contains("universe")) << "no map, no universe";
  for (size_t i = 0; i < bubbles.size(); ++i) {
    const json& b = atlas["bubbles"][i];
    SCOPED_TRACE("bubble " + std::to_string(i + 1));
    EXPECT_EQ(std::vector<int>(bubbles[i].entrances.begin(),
                               bubbles[i].entrances.end()),
              b["entrances"].get<std::vector<int>>());
    EXPECT_EQ(std::vector<int>(bubbles[i].members.begin(),
                               bubbles[i].members.end()),
              b["members"].get<std::vector<int>>());
    EXPECT_EQ(std::vector<int>(bubbles[i].backDoors.begin(),
                               bubbles[i].backDoors.end()),
              b["backDoors"].get<std::vector<int>>());
    EXPECT_EQ(bubbles[i].bogus, b["bogus"].get<bool>());
    EXPECT_FALSE(b.contains("distance")) << "no map, no distance";
  }
}

TEST(AtlasJson, DistancesAreABreadthFirstSearchOverTheMap) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  const std::vector<report::Bubble> bubbles = readBubbles(path);
  const std::map<int, std::vector<int>> warps = warpsOf(kSectors);
  // A home with no warps out reaches no bubble but one it is an entrance
  // of; the sample has such dead ends among its unexplored sectors.
  int deadEnd = 0;
  for (int s = 1; s <= 5000 && deadEnd == 0; ++s)
    if (warps.count(s) == 0) deadEnd = s;
  ASSERT_NE(0, deadEnd);
  for (int home : {1, 2500, 4999, deadEnd}) {
    SCOPED_TRACE("home " + std::to_string(home));
    const json atlas = atlasJson(
        dir, {"--sectors", kSectors, "--home", std::to_string(home), path});
    EXPECT_EQ(5000, atlas["universe"]);
    EXPECT_EQ(home, atlas["home"]);
    const std::map<int, int> distance = breadthFirst(warps, home);
    int reached = 0;
    for (size_t i = 0; i < bubbles.size(); ++i) {
      const json& got = atlas["bubbles"][i]["distance"];
      EXPECT_EQ(expectedDistance(distance, bubbles[i]), got) << "bubble " << i;
      reached += got.is_null() ? 0 : 1;
    }
    if (home == deadEnd)
      EXPECT_EQ(0, reached);
    else
      EXPECT_EQ(44, reached);
  }
}

TEST(AtlasJson, HomeDefaultsToSectorOne) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  EXPECT_EQ(atlasJson(dir, {"--sectors", kSectors, "--home", "1", path}),
            atlasJson(dir, {"--sectors", kSectors, path}));
}

// The database, the plots and the sector data file give the same map as
// the database zarnook writes after merging them.
TEST(AtlasJson, MergesTheMapAsZarnookDoes) {
  TempDir dir;
  const std::string db = kExamples + "/sample.db";
  const std::string plots = kExamples + "/plots.txt";
  const std::string path =
      report(dir, {"/m4", "/x30", "/c" + db, "/w" + plots});
  std::string bytes;
  ASSERT_TRUE(testsupport::readFile(db, bytes));
  testsupport::writeFile(dir.file("merged.db"), bytes);
  const RunResult merge = testsupport::runProgram(
      dir.path(), {"/bmerged.db", "/w" + plots, "/u"});
  ASSERT_EQ(0, merge.status) << merge.out;
  const json separate =
      atlasJson(dir, {"--db", db, "--plots", plots, "--home", "7", path});
  const json merged = atlasJson(dir, {"--db", "merged.db", "--home", "7", path});
  EXPECT_EQ(merged, separate);
  EXPECT_EQ(1000, separate["universe"]);
  int reached = 0;
  for (const json& b : separate["bubbles"]) reached += b["distance"].is_null() ? 0 : 1;
  EXPECT_GT(reached, 0);
}

// A bubble behind 10 whose member 11 has a one-way warp to member 12 only
// (a back door but no way out), while 12, unexplored, has a one-way warp
// out to 30: a real exit.
const char* const kExitReport =
    "3-sector bubble with entrance at 10.\n"
    "\n"
    "Sectors in bubble:\n"
    "(11)  (12)   13  \n"
    "\n"
    "Sector    10  -     5      11    [   12]\n"
    "Sector    11  -  {   10}(   12)   13  \n"
    "Sector    12  -  {   10}(   30)\n"
    "Sector    13  -    11  \n"
    "\n"
    "--------------------------------------------------------------------------------\n"
    "\n";

TEST(AtlasBubbles, TellsRealExitsFromBackDoorsBetweenMembers) {
  std::istringstream in(kExitReport);
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  ASSERT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  const std::vector<atlas::BubbleFacts> facts =
      atlas::describeBubbles(bubbles, {});
  ASSERT_EQ(1u, facts.size());
  ASSERT_EQ(1u, facts[0].exits.size());
  EXPECT_EQ(12, facts[0].exits[0].from);
  EXPECT_EQ(30, facts[0].exits[0].to);
  EXPECT_EQ(std::vector<report::Sector>{12}, facts[0].unexplored);
  EXPECT_FALSE(facts[0].distance);
}

TEST(AtlasBubbles, DistanceIsToTheNearestReachableEntrance) {
  std::istringstream in(
      "2-sector bubble with 2 entrances at:\n"
      "    10    20\n"
      "\n"
      "Sectors in bubble:\n"
      " 11    12  \n"
      "\n"
      "Sector    10  -    11  \n"
      "Sector    11  -  {   10}   12  \n"
      "Sector    12  -    11    {   20}\n"
      "Sector    20  -    12  \n"
      "\n"
      "--------------------------------------------------------------------------------\n"
      "\n");
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  ASSERT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  std::vector<int> warps(30, atlas::kUnreachable);
  EXPECT_FALSE(atlas::describeBubbles(bubbles, warps)[0].distance);
  warps[20] = 4;
  EXPECT_EQ(4, *atlas::describeBubbles(bubbles, warps)[0].distance);
  warps[10] = 6;
  EXPECT_EQ(4, *atlas::describeBubbles(bubbles, warps)[0].distance);
  warps[10] = 0;
  EXPECT_EQ(0, *atlas::describeBubbles(bubbles, warps)[0].distance);
}

TEST(AtlasJson, ShowsExitsAndUnexploredSectors) {
  TempDir dir;
  testsupport::writeFile(dir.file("exit.lst"), kExitReport);
  const json atlas = atlasJson(dir, {"exit.lst"});
  EXPECT_EQ(json::parse(R"({"bubbles": [{"entrances": [10],
      "members": [11, 12, 13], "backDoors": [11, 12], "unexplored": [12],
      "exits": [{"from": 12, "to": 30}], "bogus": false}]})"),
            atlas);
}

// Bad map data gets zarnook's own diagnosis, after a line naming the file,
// on standard error; the atlas ends with status 1 and writes nothing.
TEST(AtlasInput, BadMapDataIsDiagnosedAsZarnookDoes) {
  struct Case {
    const char* name;
    const char* option;  // the atlas's option for the file
    const char* letter;  // zarnook's
    const char* text;
    const char* diagnosis;
  };
  const Case cases[] = {
      {"zero warp", "--sectors", "/s", "1 2 3\n5 0\n",
       "Bad sector data on line 2: 0\n\nNot a valid integer.\n"},
      {"beyond universe", "--sectors", "/s", "1 2\n7001 5\n",
       "Bad sector data on line 2: 7001\n\nExceeds number of sectors (5000).\n"},
      {"plot route", "--plots", "/w", "FM > 1\nTO > 5\n2 > 5\n",
       "Bad sector data on line 3: N/A\n\nMalformed plot data.\n"},
      {"seven warps", "--sectors", "/s", "1 2 3 4 5 6 7\n1 8\n",
       "More than 6 warps for a given sector were found."},
      {"not a database", "--db", "/b", "no header here\n",
       "Specified binary file is not valid.\n"},
  };
  TempDir dir;
  const std::string path = sampleReport(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::writeFile(dir.file("bad"), c.text);
    const RunResult zarnook = testsupport::runProgram(
        dir.path(), {"/n5000", std::string(c.letter) + "bad", "/u"});
    const size_t found = zarnook.out.find(c.diagnosis);
    ASSERT_NE(std::string::npos, found) << zarnook.out;
    const std::string told = zarnook.out.substr(zarnook.out.rfind("\n\n", found));
    const RunResult atlas = runAtlas(
        dir.path(), {"--universe", "5000", c.option, "bad", "-o", "page.html", path});
    EXPECT_EQ(1, atlas.status);
    EXPECT_EQ("", atlas.out);
    EXPECT_EQ("zarnook-atlas: bad:" + told, atlas.err);
    EXPECT_EQ(std::vector<std::string>({"bad", "bubbles.lst"}), dir.listing());
  }
}

// A sector data file with tabs loads as zarnook loads it, with its warning
// on standard error under the atlas's name; the atlas is written.
TEST(AtlasInput, WarnsOfTabsAsZarnookDoes) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  testsupport::writeFile(dir.file("tabs.txt"), "1 2\n2\t1\t3\n3\t2\n");
  const RunResult zarnook =
      testsupport::runProgram(dir.path(), {"/n5000", "/stabs.txt", "/u"});
  ASSERT_EQ(0, zarnook.status) << zarnook.out;
  ASSERT_EQ(0u, zarnook.err.rfind("zarnook: tabs.txt: warning: ", 0))
      << zarnook.err;
  const RunResult atlas = runAtlas(
      dir.path(),
      {"--universe", "5000", "--sectors", "tabs.txt", "-o", "page.html", path});
  EXPECT_EQ(0, atlas.status);
  // zarnook's warning is its first line; the second says that /u without
  // /b saved nothing. The atlas's second line is its own: sector 1's warp
  // to 2 is not in the sample's report, whose bubble 31 holds sector 1.
  const std::string warning = zarnook.err.substr(0, zarnook.err.find('\n') + 1);
  EXPECT_EQ("zarnook-atlas" + warning.substr(7),
            atlas.err.substr(0, atlas.err.find('\n') + 1));
  EXPECT_NE(std::string::npos,
            atlas.err.find("the map links 1 bubble of " + path +
                           " to the outside"))
      << atlas.err;
  EXPECT_EQ(std::vector<std::string>({"bubbles.lst", "page.html", "tabs.txt"}),
            dir.listing());
}

TEST(AtlasInput, RefusesTheCommandLineWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--home", "6", "bubbles.lst"}, "--home needs a map"},
      {{"--sectors", kSectors, "--home", "5001", "bubbles.lst"},
       "home sector 5001 is outside the universe of 5000 sectors"},
      {{"--sectors", kSectors, "--home", "0", "bubbles.lst"},
       "invalid home sector '0'"},
      {{"--db", kExamples + "/sample.db", "--home", "1001", "bubbles.lst"},
       "outside the universe of 1000 sectors"},
      {{"--bogus", "bubbles.lst"}, "unknown option '--bogus'"},
      {{}, "no report named"},
      {{"bubbles.lst", "other.lst"}, "one report only"},
  };
  TempDir dir;
  sampleReport(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "page.html"});
    const RunResult run = runAtlas(dir.path(), args);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(std::vector<std::string>{"bubbles.lst"}, dir.listing());
  }
}

TEST(AtlasInput, RefusesAnUnreadableReportOrMapWithStatusOne) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  std::string text;
  ASSERT_TRUE(testsupport::readFile(path, text));
  testsupport::writeFile(dir.file("cut.lst"), text.substr(0, text.size() / 2));
  ASSERT_EQ(0, mkdir(dir.file("adir").c_str(), 0700));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"missing.lst"}, "cannot open missing.lst: No such file or directory"},
      {{"cut.lst"}, "cut.lst:"},
      {{"adir"}, "cannot read adir: Is a directory"},
      {{"--sectors", "missing.txt", "bubbles.lst"},
       "cannot open missing.txt: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "page.html"});
    const RunResult run = runAtlas(dir.path(), args);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(std::vector<std::string>({"adir", "bubbles.lst", "cut.lst"}),
              dir.listing());
  }
}

TEST(AtlasPage, IsWrittenToStandardOutputOrTheNamedFile) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  const RunResult out = runAtlas(dir.path(), {"--sectors", kSectors, path});
  EXPECT_EQ(0, out.status) << out.err;
  EXPECT_EQ("", out.err);
  EXPECT_EQ(0u, out.out.rfind("<!DOCTYPE html>", 0));
  const RunResult file =
      runAtlas(dir.path(), {"--sectors", kSectors, "-o", "atlas.html", path});
  EXPECT_EQ(0, file.status) << file.err;
  EXPECT_EQ("", file.out);
  std::string written;
  ASSERT_TRUE(testsupport::readFile(dir.file("atlas.html"), written));
  EXPECT_EQ(out.out, written);
  const RunResult dash =
      runAtlas(dir.path(), {"--sectors", kSectors, "-o", "-", path});
  EXPECT_EQ(out.out, dash.out);
  EXPECT_EQ(std::vector<std::string>({"atlas.html", "bubbles.lst"}),
            dir.listing());
}

// An output that is one of the inputs, by its own name, through a link or
// as standard input, is refused with status 2 before anything is written:
// every file keeps its bytes and nothing is added to the directory.
TEST(AtlasOutput, RefusesToWriteOverAnInput) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  std::string sectors;
  ASSERT_TRUE(testsupport::readFile(kSectors, sectors));
  testsupport::writeFile(dir.file("s.txt"), sectors);
  ASSERT_EQ(0, symlink("bubbles.lst", dir.file("link.lst").c_str()));
  std::string reportBytes;
  ASSERT_TRUE(testsupport::readFile(path, reportBytes));
  struct Case {
    std::string command;
    const char* message;
  };
  const std::string atlas = std::string("'") + ZARNOOK_ATLAS_BINARY + "'";
  const std::vector<Case> cases = {
      {atlas + " -o bubbles.lst bubbles.lst",
       "the output bubbles.lst is the report bubbles.lst"},
      {atlas + " --sectors s.txt -o s.txt bubbles.lst",
       "the output s.txt is the sector data file s.txt"},
      {atlas + " --json --plots s.txt --output=./s.txt bubbles.lst",
       "the output ./s.txt is the plot capture s.txt"},
      {atlas + " --csv -o link.lst bubbles.lst",
       "the output link.lst is the report bubbles.lst"},
      {atlas + " -o bubbles.lst - < link.lst",
       "the output bubbles.lst is the report read from standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult run =
        testsupport::runCommand(dir.path(), "/bin/sh", {"-c", c.command});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(0u, run.err.find(std::string("zarnook-atlas: ") + c.message +
                               "; it would be lost\n"))
        << run.err;
    EXPECT_EQ("", run.out);
    std::string text;
    ASSERT_TRUE(testsupport::readFile(path, text));
    EXPECT_TRUE(text == reportBytes);
    ASSERT_TRUE(testsupport::readFile(dir.file("s.txt"), text));
    EXPECT_TRUE(text == sectors);
    EXPECT_EQ(std::vector<std::string>({"bubbles.lst", "link.lst", "s.txt"}),
              dir.listing());
  }
}

// A write beyond the file-size limit fails as any failed write does: a
// message, status 1, no partial file, and an older file as it was.
TEST(AtlasOutput, FileSizeLimitLeavesNoPartialPage) {
  TempDir dir;
  sampleReport(dir);
  const std::string command = std::string("ulimit -f 10; exec '") +
                              ZARNOOK_ATLAS_BINARY + "' --sectors '" +
                              kSectors + "' -o ";
  for (const char* old : {"", "the old page\n"}) {
    SCOPED_TRACE(*old == '\0' ? "new page" : "old page");
    if (*old != '\0') testsupport::writeFile(dir.file("lim.html"), old);
    const RunResult run = testsupport::runCommand(
        dir.path(), "/bin/sh", {"-c", command + "lim.html bubbles.lst"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("zarnook-atlas: cannot write lim.html: File too large\n",
              run.err);
    std::string left;
    if (*old == '\0') {
      EXPECT_EQ(std::vector<std::string>{"bubbles.lst"}, dir.listing());
    } else {
      ASSERT_TRUE(testsupport::readFile(dir.file("lim.html"), left));
      EXPECT_EQ(old, left);
      EXPECT_EQ(std::vector<std::string>({"bubbles.lst", "lim.html"}),
                dir.listing());
    }
  }
}

// An interrupt or a termination while the atlas is being written leaves
// the old output as it was and no temporary file: the report is a FIFO
// that nobody writes, so the run waits with its output open.
TEST(AtlasOutput, SignalsLeaveNoLitter) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.file("r.lst").c_str(), 0600));
    testsupport::writeFile(dir.file("atlas.json"), "old\n");
    const int status = testsupport::signalWhenFileAppears(
        dir.path(), ZARNOOK_ATLAS_BINARY, {"--json", "-o", "atlas.json", "r.lst"},
        ".zarnook-", signal, "out.txt", "err.txt");
    EXPECT_EQ(128 + signal, status);
    std::string text;
    ASSERT_TRUE(testsupport::readFile(dir.file("err.txt"), text));
    EXPECT_EQ("zarnook-atlas: interrupted; nothing written\n", text);
    ASSERT_TRUE(testsupport::readFile(dir.file("atlas.json"), text));
    EXPECT_EQ("old\n", text);
    EXPECT_EQ(std::vector<std::string>(
                  {"atlas.json", "err.txt", "out.txt", "r.lst"}),
              dir.listing());
  }
}

// A report of another, larger universe than the map's ends the run with
// the first sector beyond it, before anything is written.
TEST(AtlasMap, SectorBeyondTheUniverseEndsTheRun) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  for (const char* format : {"--json", "--csv", "--home=7"}) {
    SCOPED_TRACE(format);
    const RunResult run = runAtlas(
        dir.path(), {format, "--db", kExamples + "/sample.db", path});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("zarnook-atlas: " + path +
                  ":1: bubble 1 names sector 3181, beyond the map's universe "
                  "of 1000 sectors\n",
              run.err);
    EXPECT_EQ("", run.out);
  }
  const RunResult file = runAtlas(
      dir.path(), {"--db", kExamples + "/sample.db", "-o", "a.html", path});
  EXPECT_EQ(1, file.status);
  EXPECT_NE(std::string::npos, file.err.find("beyond the map's universe of 1000"))
      << file.err;
  EXPECT_EQ(std::vector<std::string>{"bubbles.lst"}, dir.listing());
}

// The sample map with one more warp: 747, a member of the first bubble,
// to 5, outside it. The map then disagrees with that bubble alone, which
// the JSON, the CSV and the page's data mark, with one warning.
TEST(AtlasMap, BubblesTheMapDisagreesWithAreMarked) {
  TempDir dir;
  sampleReport(dir);
  std::string sectors;
  ASSERT_TRUE(testsupport::readFile(kSectors, sectors));
  testsupport::writeFile(dir.file("newer.txt"), sectors + "747 5\n");
  const std::string warning =
      "zarnook-atlas: warning: the map links 1 bubble of bubbles.lst to the "
      "outside by warps the report does not show, first bubble 1 (7-sector "
      "bubble with entrance at 48); the atlas marks it\n";
  for (const char* map : {"sample", "newer.txt"}) {
    SCOPED_TRACE(map);
    const bool newer = std::string(map) == "newer.txt";
    const std::string mapPath = newer ? map : kSectors;
    const RunResult asJson =
        runAtlas(dir.path(), {"--json", "--sectors", mapPath, "bubbles.lst"});
    EXPECT_EQ(0, asJson.status);
    EXPECT_EQ(newer ? warning : "", asJson.err);
    const json bubbles = json::parse(asJson.out)["bubbles"];
    ASSERT_EQ(44u, bubbles.size());
    for (size_t i = 0; i < bubbles.size(); ++i)
      EXPECT_EQ(newer && i == 0, bubbles[i]["mapDisagrees"].get<bool>()) << i;

    const RunResult csv =
        runAtlas(dir.path(), {"--csv", "--sectors", mapPath, "bubbles.lst"});
    EXPECT_EQ(newer ? warning : "", csv.err);
    std::istringstream rows(csv.out);
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);
    EXPECT_EQ(std::string("48,3181 2768 4579 1151 834 2039 747,,,,false,15,") +
                  (newer ? "true" : "false") + ",",
              row.substr(0, row.find(',', row.find("15,") + 3) + 1));

    const RunResult page =
        runAtlas(dir.path(), {"--sectors", mapPath, "bubbles.lst"});
    EXPECT_EQ(newer ? warning : "", page.err);
    const std::string first = "\n[[48],";
    const size_t at = page.out.find(first);
    ASSERT_NE(std::string::npos, at);
    const std::string line = page.out.substr(at + 1, page.out.find('\n', at + 1) - at - 1);
    EXPECT_EQ(newer ? "15,1]," : "15,0],", line.substr(line.size() - 6)) << line;
  }
}

// CSV holds the JSON's fields, one row a bubble, lists joined by spaces.
TEST(AtlasCsv, RowsHoldTheJsonFields) {
  TempDir dir;
  testsupport::writeFile(dir.file("exit.lst"), kExitReport);
  const RunResult plain = runAtlas(dir.path(), {"--csv", "exit.lst"});
  EXPECT_EQ(0, plain.status) << plain.err;
  EXPECT_EQ("entrances,members,backDoors,unexplored,exits,bogus\r\n"
            "10,11 12 13,11 12,12,12>30,false\r\n",
            plain.out);
  const std::string path = sampleReport(dir);
  const json atlas = atlasJson(dir, {"--sectors", kSectors, path});
  const RunResult csv = runAtlas(dir.path(), {"--csv", "--sectors", kSectors, path});
  EXPECT_EQ(0, csv.status) << csv.err;
  auto joined = [](const json& list) {
    std::string text;
    for (const json& item : list)
      text += (text.empty() ? "" : " ") +
              (item.is_object() ? std::to_string(item["from"].get<int>()) + ">" +
                                      std::to_string(item["to"].get<int>())
                                : std::to_string(item.get<int>()));
    return text;
  };
  std::string expected = "entrances,members,backDoors,unexplored,exits,bogus,"
                         "distance,mapDisagrees,route,routeOneWay,routeBack,"
                         "routeBackOneWay\r\n";
  // A route's null is an empty field.
  auto route = [&](const json& list) {
    return list.is_null() ? std::string() : joined(list);
  };
  bool oneWaySeen = false;
  for (const json& b : atlas["bubbles"]) {
    expected += joined(b["entrances"]) + "," + joined(b["members"]) + "," +
                joined(b["backDoors"]) + "," + joined(b["unexplored"]) + "," +
                joined(b["exits"]) + "," + (b["bogus"].get<bool>() ? "true" : "false") +
                "," + (b["distance"].is_null() ? "" : std::to_string(b["distance"].get<int>())) +
                ",false," + route(b["route"]) + "," + route(b["routeOneWay"]) +
                "," + route(b["routeBack"]) + "," + route(b["routeBackOneWay"]) +
                "\r\n";
    oneWaySeen = oneWaySeen || !route(b["routeBackOneWay"]).empty();
  }
  EXPECT_TRUE(oneWaySeen);  // the sample's ways back take one-way steps
  EXPECT_EQ(expected, csv.out);
}

// JSON and CSV are written as the report is read: a report of some 60 MB
// of small bubbles takes them no more memory than a small one would.
TEST(AtlasOutput, JsonAndCsvMemoryDoesNotGrowWithTheReport) {
  TempDir dir;
  const std::string path = sampleReport(dir);
  std::string block;
  ASSERT_TRUE(testsupport::readFile(path, block));
  testsupport::writeRepeated(dir.file("large.lst"), block, 2000);
  for (const char* format : {"--json", "--csv"}) {
    SCOPED_TRACE(format);
    const RunResult run = runAtlas(
        dir.path(), {format, "--sectors", kSectors, "-o", "out", "large.lst"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_LT(run.peakKilobytes, testsupport::kStreamingBoundKilobytes);
  }
}

}  // namespace
