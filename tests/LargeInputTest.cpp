// Inputs too large for a case file: line numbers past 65535 in the sector
// data file and the plot capture, and a sector with 300 in-warps, all of
// which must show in its report line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "QVSector.h"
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
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("", run.err);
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
// 100 to 399 each warp one-way into 12. With /f they stay outside and make
// the pocket a fake bubble, and the report line of sector 12 lists every
// one of them as a one-way in-warp.
TEST(LargeInput, SectorWithThreeHundredInWarps) {
  TempDir dir;
  std::string sectors = "10 11 20\n11 10 12\n12 11\n20 10\n";
  for (int s = 100; s <= 399; ++s) sectors += std::to_string(s) + " 12\n";
  testsupport::writeFile(dir.file("sectors.txt"), sectors);
  const RunResult run = testsupport::runProgram(
      dir.path(), {"/f", "/m2", "/x350", "/n400", "/ssectors.txt"});

  // Sector lines 50, 100, ... 300 are those of sectors 145, 195, ... 395.
  std::string loading;
  for (int line = 50; line <= 300; line += 50) loading += progress(line + 95);
  std::string oneWay;
  for (int s = 50; s <= 400; s += 50) oneWay += progress(s);
  std::string prospecting;
  for (int s = 10; s <= 400; s += 10) prospecting += progress(s);
  EXPECT_EQ(visible("\nReading warp data for sector:      " + loading +
                    progress(399) + "\n" +
                    "\nSetting one-way warp status for sector:        " +
                    oneWay + "\n" +
                    "\nProspecting potential bubbles with entrance :        " +
                    prospecting + "\n" + "\nNumber of bubbles found: 1\n\n"),
            visible(run.out));
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);

  std::string inWarps;
  for (int s = 100; s <= 399; ++s) inWarps += "<  " + std::to_string(s) + "> ";
  std::string report;
  ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  EXPECT_EQ("2-sector bogus bubble with entrance at 10.\n\n"
            "Sectors in bubble:\n"
            " 11   12  \n\n"
            "Sector    10  -      11      20  \n"
            "Sector    11  -  {   10}    12  \n"
            "Sector    12  -  " + inWarps + "    11  \n\n" +
                std::string(80, '-') + "\n\n",
            report);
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
