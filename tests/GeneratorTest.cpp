// The universe generator, tools/genuniverse: everything it writes loads in
// zarnook without error, its database and its sector data file hold the same
// map, its plots follow only real warps, the same arguments give the same
// bytes, and bad arguments get the usage text and exit status 2.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::lastLine;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::visible;

std::string generatorPath() {
  const std::string program = testsupport::programPath();
  return program.substr(0, program.rfind('/')) + "/tools/genuniverse";
}

// Runs the generator in `dir`; its standard error goes to generator.err.
int runGenerator(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "cd '" + dir.path() + "' && '" + generatorPath() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " </dev/null >generator.out 2>generator.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(readFile(path, bytes)) << path;
  return bytes;
}

struct Universe {
  unsigned size;
  unsigned seed;
};

void PrintTo(const Universe& u, std::ostream* out) {
  *out << u.size << " sectors, seed " << u.seed;
}

std::vector<std::string> generatorArgs(const Universe& u) {
  return {"--size=" + std::to_string(u.size),
          "--seed=" + std::to_string(u.seed), "--sectors=sectors.txt",
          "--database=universe.db", "--plots=plots.txt"};
}

// Generates the three outputs of `u` into `dir`.
void generate(const TempDir& dir, const Universe& u) {
  ASSERT_EQ(runGenerator(dir, generatorArgs(u)), 0)
      << contents(dir.file("generator.err"));
}

void expectCleanRun(const RunResult& run, const std::string& what) {
  EXPECT_EQ(run.status, 0) << what << "\n" << visible(run.out);
  EXPECT_EQ(run.err, "") << what;
}

// A run with /u and no database to update loads its sources and says on
// standard error that it saved nothing.
void expectLoadedOnly(const RunResult& run, const std::string& what) {
  EXPECT_EQ(run.status, 0) << what << "\n" << visible(run.out);
  EXPECT_EQ(run.err,
            "Nothing was saved: /u writes only the database named by /b, and "
            "no /b was given.\n")
      << what;
}

std::string tail(const std::string& text, size_t length) {
  return text.size() > length ? text.substr(text.size() - length) : text;
}

std::string rightAligned(const std::string& number) {
  return std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number;
}

// The number after "FM > " or "TO > " on the last such line.
std::string lastPlotEnd(const std::string& plots, const std::string& mark) {
  const size_t at = plots.rfind(mark + " > ");
  const size_t start = at + mark.size() + 3;
  return plots.substr(start, plots.find('\n', start) - start);
}

class GeneratedUniverse : public testing::TestWithParam<Universe> {};

// Each reader reaches the end of its file: the last progress shows the last
// line of the sector data file and the last plot of the capture.
TEST_P(GeneratedUniverse, EachOutputLoads) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(generate(dir, GetParam()));
  const std::string n = "/n" + std::to_string(GetParam().size);

  const RunResult sectors = runProgram(dir.path(), {"/u", n, "/ssectors.txt"});
  expectLoadedOnly(sectors, "sector data file");
  const std::string line = lastLine(contents(dir.file("sectors.txt")));
  const std::string lastShown =
      "\b\b\b\b\b" + rightAligned(line.substr(0, line.find(' ')));
  EXPECT_NE(sectors.out.find(lastShown + "\n"), std::string::npos)
      << visible(tail(sectors.out, 40));

  expectLoadedOnly(runProgram(dir.path(), {"/u", "/cuniverse.db"}), "database");

  const RunResult plots = runProgram(dir.path(), {"/u", n, "/wplots.txt"});
  expectLoadedOnly(plots, "plot capture");
  const std::string text = contents(dir.file("plots.txt"));
  const std::string lastPlot = rightAligned(lastPlotEnd(text, "FM")) + " -> " +
                               rightAligned(lastPlotEnd(text, "TO"));
  EXPECT_NE(plots.out.find(lastPlot + "\n"), std::string::npos)
      << lastPlot << "\n"
      << visible(tail(plots.out, 60));
}

// The plots may add warps out of unexplored sectors, never any that an
// explored sector lacks, and they show explored sectors as explored: so
// merging them into the database leaves every explored sector's record as it
// was, and every unexplored sector unexplored.
TEST_P(GeneratedUniverse, PlotsAgreeWithTheDatabase) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(generate(dir, GetParam()));
  const std::string original = contents(dir.file("universe.db"));
  ASSERT_EQ(original.size(), 16u * (GetParam().size + 1));
  std::rename(dir.file("universe.db").c_str(), dir.file("merged.db").c_str());

  expectCleanRun(runProgram(dir.path(), {"/u", "/bmerged.db", "/wplots.txt",
                                         "/ssectors.txt"}),
                 "all three sources");
  const std::string merged = contents(dir.file("merged.db"));
  ASSERT_EQ(merged.size(), original.size());
  EXPECT_EQ(merged.substr(0, 16), original.substr(0, 16));
  int changed = 0;
  for (size_t at = 16; at < original.size(); at += 16) {
    const std::string before = original.substr(at, 16);
    const std::string after = merged.substr(at, 16);
    if (before[0] != 0)
      EXPECT_EQ(after, before) << "record " << at / 16;
    else
      EXPECT_EQ(after[0], 0) << "record " << at / 16;
    changed += after != before;
  }
  EXPECT_GT(changed, 0) << "the plots show no warp out of unexplored sectors";
}

std::string universeName(const testing::TestParamInfo<Universe>& info) {
  return "Size" + std::to_string(info.param.size) + "Seed" +
         std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(SizesAndSeeds, GeneratedUniverse,
                         testing::Values(Universe{100, 1}, Universe{1000, 2},
                                         Universe{5000, 3}, Universe{65535, 4}),
                         universeName);

// A database and a sector data file of one universe hold the same map, so
// every search over them reports the same bubbles.
TEST(GeneratorTest, DatabaseAndSectorDataGiveTheSameReport) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(generate(dir, Universe{3000, 9}));
  const std::vector<std::vector<std::string>> searches = {
      {"/m6", "/x25"}, {"/e3", "/x30"}, {"/f", "/m3"}, {"/a", "/t"}};
  for (const std::vector<std::string>& search : searches) {
    std::vector<std::string> fromText = search;
    fromText.insert(fromText.end(), {"/n3000", "/ssectors.txt", "/otext.lst"});
    std::vector<std::string> fromDb = search;
    fromDb.insert(fromDb.end(), {"/buniverse.db", "/odb.lst"});
    expectCleanRun(runProgram(dir.path(), fromText), search[0]);
    expectCleanRun(runProgram(dir.path(), fromDb), search[0]);

    const std::string report = contents(dir.file("text.lst"));
    EXPECT_NE(report.find("bubble with"), std::string::npos) << search[0];
    EXPECT_EQ(contents(dir.file("db.lst")), report) << search[0];
  }
}

TEST(GeneratorTest, SameArgumentsGiveTheSameBytes) {
  TempDir first;
  TempDir second;
  TempDir other;
  ASSERT_NO_FATAL_FAILURE(generate(first, Universe{4000, 11}));
  ASSERT_NO_FATAL_FAILURE(generate(second, Universe{4000, 11}));
  ASSERT_NO_FATAL_FAILURE(generate(other, Universe{4000, 12}));
  for (const char* name : {"sectors.txt", "universe.db", "plots.txt"}) {
    const std::string bytes = contents(first.file(name));
    EXPECT_EQ(contents(second.file(name)), bytes) << name;
    EXPECT_NE(contents(other.file(name)), bytes) << name;
  }
}

// Enough plots show unexplored steps in parentheses, and some are cut short.
TEST(GeneratorTest, PlotsShowUnexploredStepsAndCuts) {
  TempDir dir;
  ASSERT_EQ(runGenerator(
                dir, {"--size=2000", "--plots=plots.txt", "--plot-count=300"}),
            0);
  const std::string plots = contents(dir.file("plots.txt"));
  EXPECT_NE(plots.find("> ("), std::string::npos);
  EXPECT_NE(plots.find("\n***\n"), std::string::npos);
  EXPECT_EQ(plots.find("FM > "), 0u);
}

// The plain shapes: every sector explored, no sector with more than six
// warps out, and the warps each shape promises. The lattice gives every
// sector six two-way warps; the tree joins i to 2i and 2i + 1, the chain i
// to i + 1; the one-way map has no warp with a warp back. Each loads.
TEST(GeneratorTest, PlainShapes) {
  for (const char* shape :
       {"lattice", "expander", "funnel", "one-way", "tree", "chain"}) {
    SCOPED_TRACE(shape);
    TempDir dir;
    ASSERT_EQ(runGenerator(dir, {"--size=400", std::string("--shape=") + shape,
                                 "--database=universe.db"}),
              0);
    const std::string db = contents(dir.file("universe.db"));
    ASSERT_EQ(16u * 401, db.size());
    std::vector<std::vector<unsigned>> warps(401);
    for (unsigned s = 1; s <= 400; ++s) {
      const unsigned char* record =
          reinterpret_cast<const unsigned char*>(db.data()) + 16 * s;
      EXPECT_EQ(1, record[0]) << s;
      for (int k = 0; k < 6; ++k)
        if (unsigned t = record[4 + 2 * k] | record[5 + 2 * k] << 8)
          warps[s].push_back(t);
    }
    auto has = [&](unsigned a, unsigned b) {
      return std::find(warps[a].begin(), warps[a].end(), b) != warps[a].end();
    };
    const std::string name = shape;
    for (unsigned s = 1; s <= 400; ++s) {
      if (name == "lattice") {
        EXPECT_EQ(6u, warps[s].size()) << s;
      }
      if (name == "tree" && s > 1) {
        EXPECT_TRUE(has(s / 2, s)) << s;
      }
      if (name == "chain" && s > 1) {
        EXPECT_TRUE(has(s - 1, s)) << s;
      }
      const bool twoWay = name != "one-way" && name != "funnel";
      for (unsigned t : warps[s]) {
        if (name == "one-way") {
          EXPECT_FALSE(has(t, s)) << s << " to " << t;
        }
        if (twoWay) {
          EXPECT_TRUE(has(t, s)) << s << " to " << t;
        }
      }
    }
    expectLoadedOnly(
        testsupport::runProgram(dir.path(), {"/u", "/cuniverse.db"}), name);
  }
}

TEST(GeneratorTest, BadArgumentsShowTheUsageAndExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--sectors=out.txt"},
      {"--size=5000"},
      {"--size=99", "--sectors=out.txt"},
      {"--size=65536", "--sectors=out.txt"},
      {"--size=5000x", "--sectors=out.txt"},
      {"--size=5000", "--seed=-1", "--sectors=out.txt"},
      {"--size=5000", "--degree=6.5", "--sectors=out.txt"},
      {"--size=5000", "--one-way=1.5", "--sectors=out.txt"},
      {"--size=5000", "--explored=", "--sectors=out.txt"},
      {"--size=5000", "--colour=blue", "--sectors=out.txt"},
      {"--size=5000", "out.txt"},
  };
  for (const std::vector<std::string>& args : cases) {
    TempDir dir;
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(runGenerator(dir, args), 2) << shown;
    EXPECT_NE(contents(dir.file("generator.err")).find("Usage: genuniverse"),
              std::string::npos)
        << shown;
    std::string unused;
    EXPECT_FALSE(readFile(dir.file("out.txt"), unused)) << shown;
  }
}

}  // namespace
