// Inputs too large for a case file: line numbers past 65535 in the sector
// data file and the plot capture, and a sector with 300 in-warps, all of
// which must show in its report line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map/QVSector.h"
#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::visible;

namespace {

// Five backspaces, then the value right-aligned in five columns.
std::string progress(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "\b\b\b\b\b%5d", value);
  return text;
}

// A generous bound on a run's resident memory: the largest universe, fully
// loaded, takes a few tens of megabytes. Memory that grew with the length of
// the input rather than with the universe would break it.
#ifdef ZARNOOK_TEST_ASAN
constexpr long kMemoryBoundKilobytes = 1024 * 1024;  // shadow and quarantine
#else
constexpr long kMemoryBoundKilobytes = 256 * 1024;
#endif

// The run ended with `status`, wrote nothing to standard error and stayed
// within the memory bound.
void expectEnded(const RunResult& run, int status) {
  EXPECT_EQ(status, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_LT(run.peakKilobytes, kMemoryBoundKilobytes);
}

// The file `path` holds exactly the database `expected`.
void expectDatabase(const std::string& path, const std::string& expected) {
  std::string written;
  ASSERT_TRUE(testsupport::readFile(path, written));
  EXPECT_TRUE(expected == written) << "the database differs";
}

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Runs the program with `option` naming the file `name`, which holds
// `contents`; it must stop on a bad line with status 2, having shown `shown`.
void expectBadLine(const std::string& option, const std::string& name,
                   const std::string& contents, const std::string& shown) {
  TempDir dir;
  testsupport::writeFile(dir.file(name), contents);
  const RunResult run =
      testsupport::runProgram(dir.path(), {"/u", "/n100", option + name});
  EXPECT_EQ(visible(shown), visible(run.out));
  expectEnded(run, 2);
}

TEST(LargeInput, SectorFileLineNumbersCountPast65535) {
  // 69999 heading lines, then a bad line: line 70000.
  expectBadLine("/s", "sectors.txt",
                repeat("no sector here\n", 69999) + "5 0\n",
                "\nReading warp data for sector:      \n\n"
                "Bad sector data on line 70000: 0\n\n"
                "Not a valid integer.\n");
}

TEST(LargeInput, PlotCaptureLineNumbersCountPast65535) {
  // A route interrupted by 69996 blank lines; its bad step is on line 70000.
  expectBadLine("/w", "plots.txt",
                "FM 1\nTO 3\n1 2\n" + repeat("\n", 69996) + "(12\n",
                "\nReading zero-turn plot data for path:                " +
                    std::string(14, '\b') + "    1 ->     3\n\n" +
                    "Bad sector data on line 70000: (12\n\n"
                    "Malformed plot data.\n");
}

// Sector 10 is the entrance of the pocket 11-12; 20 lies outside. Sectors
// 100 onwards, `feeders` of them, each warp one-way into 12. With /f they
// stay outside and make the pocket a fake bubble, and the report line of
// sector 12 lists every one of them as a one-way in-warp.
void expectPocketFedBy(int feeders) {
  const int last = 99 + feeders;
  const int total = last + 1;
  TempDir dir;
  std::string sectors = "10 11 20\n11 10 12\n12 11\n20 10\n";
  for (int s = 100; s <= last; ++s) sectors += std::to_string(s) + " 12\n";
  testsupport::writeFile(dir.file("sectors.txt"), sectors);
  const RunResult run = testsupport::runProgram(
      dir.path(), {"/f", "/m2", "/x" + std::to_string(feeders + 50),
                   "/n" + std::to_string(total), "/ssectors.txt"});

  // Sector lines 50, 100, ... are those of sectors 145, 195, ...
  std::string loading;
  for (int line = 50; line <= feeders + 4; line += 50)
    loading += progress(line + 95);
  std::string oneWay;
  for (int s = 50; s <= total; s += 50) oneWay += progress(s);
  if (total % 50 != 0) oneWay += progress(total);
  std::string prospecting;
  for (int s = 10; s <= total; s += 10) prospecting += progress(s);
  EXPECT_EQ(
      visible("\nReading warp data for sector:      " + loading +
              progress(last) + "\n" +
              "\nSetting one-way warp status for sector:        " + oneWay +
              "\n" + "\nProspecting potential bubbles with entrance :        " +
              prospecting + "\n" + "\nNumber of bubbles found: 1\n\n"),
      visible(run.out));
  expectEnded(run, 0);

  std::string inWarps;
  for (int s = 100; s <= last; ++s) {
    char warp[16];
    std::snprintf(warp, sizeof warp, "<%5d> ", s);
    inWarps += warp;
  }
  std::string report;
  ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  EXPECT_EQ(
      "2-sector bogus bubble with entrance at 10.\n\n"
      "Sectors in bubble:\n"
      " 11   12  \n\n"
      "Sector    10  -      11      20  \n"
      "Sector    11  -  {   10}    12  \n"
      "Sector    12  -  " +
          inWarps + "    11  \n\n" + std::string(80, '-') + "\n\n",
      report);
}

TEST(LargeInput, SectorWithThreeHundredInWarps) { expectPocketFedBy(300); }

TEST(LargeInput, SectorWithFiveThousandInWarps) { expectPocketFedBy(5000); }

// The database header, 16 bytes, for a universe of `sectors`.
std::string databaseHeader(uint16_t sectors) {
  return std::string("\x12\x34\xDE\xAD\xFA\xCE\x43\x21\0\0\0\0\0\x0E", 14) +
         char(sectors & 0xFF) + char(sectors >> 8);
}

// The database record of an explored sector with these out-warps.
std::string databaseRecord(char explored, const std::vector<uint16_t>& warps) {
  std::string record(16, '\0');
  record[0] = explored;
  for (size_t k = 0; k < warps.size(); ++k) {
    record[4 + 2 * k] = char(warps[k] & 0xFF);
    record[5 + 2 * k] = char(warps[k] >> 8);
  }
  return record;
}

// Every sector of the largest universe warps to the three sectors on each
// side of it, around the ring: the sector data file loads, the database
// written from it holds every warp, and that database is searched.
TEST(LargeInput, SixOutWarpsFromEverySectorOfTheLargestUniverse) {
  constexpr int kSectors = 65535;
  const auto around = [](int s, int step) {
    return uint16_t((s - 1 + step + kSectors) % kSectors + 1);
  };
  const int steps[] = {1, 2, 3, -1, -2, -3};
  std::string sectors = "Sector warps\n";
  std::string expected = databaseHeader(kSectors);
  for (int s = 1; s <= kSectors; ++s) {
    std::vector<uint16_t> warps;
    sectors += std::to_string(s);
    for (int step : steps) {
      warps.push_back(around(s, step));
      sectors += " " + std::to_string(warps.back());
    }
    sectors += "\n";
    expected += databaseRecord(1, warps);
  }
  TempDir dir;
  testsupport::writeFile(dir.file("sectors.txt"), sectors);
  const RunResult load = testsupport::runProgram(
      dir.path(), {"/u", "/n65535", "/bmap.db", "/ssectors.txt"});
  expectEnded(load, 0);
  expectDatabase(dir.file("map.db"), expected);

  // No group of two or three sectors hangs on a single one.
  const RunResult search =
      testsupport::runProgram(dir.path(), {"/m2", "/x3", "/bmap.db"});
  expectEnded(search, 0);
  EXPECT_EQ("Number of bubbles found: 0",
            testsupport::lastLine(search.out.substr(0, search.out.size() - 1)));
}

// A header that claims the largest universe, followed by fewer records: the
// table of 65535 sectors is built, and the read fails where the file ends.
TEST(LargeInput, DatabaseClaimingTheLargestUniverseCutShort) {
  struct Cut {
    int records;    // whole records after the header
    int extra;      // bytes of the next record
    int lastShown;  // the last counter value, 0 for none
  };
  for (const Cut& cut :
       {Cut{0, 0, 0}, Cut{1000, 7, 1000}, Cut{65534, 15, 65500}}) {
    SCOPED_TRACE(cut.records);
    std::string database = databaseHeader(65535);
    for (int s = 1; s <= cut.records; ++s)
      database += databaseRecord(1, {uint16_t(s % 65535 + 1)});
    database += std::string(size_t(cut.extra), '\0');
    TempDir dir;
    testsupport::writeFile(dir.file("big.db"), database);
    const RunResult run =
        testsupport::runProgram(dir.path(), {"/u", "/cbig.db"});
    std::string shown;
    for (int s = 50; s <= cut.lastShown; s += 50) shown += progress(s);
    EXPECT_EQ(visible("\nReading auxiliary binary data for sector:      " +
                      shown + "\n\nError reading sector file.\n"),
              visible(run.out));
    expectEnded(run, 4);
  }
}

// 23400 plots of one step each, 70200 lines, load whole: sector a warps to
// a + 1 for a from 1 to 99, and every destination is explored.
TEST(LargeInput, PlotCaptureOfMoreThan65535LinesLoads) {
  constexpr int kPlots = 23400;
  std::string plots;
  std::string shown;
  for (int k = 0; k < kPlots; ++k) {
    const int from = k % 99 + 1;
    const std::string a = std::to_string(from);
    const std::string b = std::to_string(from + 1);
    plots += "FM > " + a + "\nTO > " + b + "\n" + a + " > " + b + "\n";
    char path[32];
    std::snprintf(path, sizeof path, "%5d -> %5d", from, from + 1);
    shown += std::string(14, '\b') + path;
  }
  std::string expected = databaseHeader(100) + databaseRecord(0, {2});
  for (int s = 2; s < 100; ++s)
    expected += databaseRecord(1, {uint16_t(s + 1)});
  expected += databaseRecord(1, {});

  TempDir dir;
  testsupport::writeFile(dir.file("plots.txt"), plots);
  const RunResult run = testsupport::runProgram(
      dir.path(), {"/u", "/n100", "/bmap.db", "/wplots.txt"});
  EXPECT_EQ(visible("\nReading zero-turn plot data for path:                " +
                    shown + "\n\nWriting binary data for sector:      " +
                    progress(50) + progress(100) + "\n\n"),
            visible(run.out));
  expectEnded(run, 0);
  expectDatabase(dir.file("map.db"), expected);
}

TEST(LargeInput, SectorKeepsMoreThan255InWarps) {
  QVSector sector;
  for (int s = 1; s <= 300; ++s) {
    QVWarp warp;
    warp.sector = uint16_t(s);
    sector.addInWarp(warp);
    sector.addInWarp(warp);
  }
  EXPECT_EQ(300u, sector.inCount());
  for (int s = 1; s <= 300; ++s) EXPECT_TRUE(sector.hasInWarp(uint16_t(s)));
  EXPECT_FALSE(sector.hasInWarp(301));
}

}  // namespace
