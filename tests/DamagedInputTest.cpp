// Damaged input never breaks the program: sources with bytes flipped, cut
// short, repeated or replaced by noise either load or end the run with one
// of the reported statuses, and nothing but the program's own warnings is
// ever written to standard error (where the sanitizers of the checked build
// report memory faults).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;

namespace {

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  // One of several kinds of damage, chosen at random.
  std::string damage(std::string text) {
    const int rounds = 1 + int(below(4));
    for (int i = 0; i < rounds && !text.empty(); ++i) {
      const size_t at = below(text.size());
      switch (below(6)) {
        case 0:
          text[at] = char(below(256));
          break;
        case 1:
          text.erase(at, below(40));
          break;
        case 2:
          text.insert(at, text.substr(at, below(60)));
          break;
        case 3:
          text.resize(at);
          break;
        case 4:
          text.insert(at, noise(below(300)));
          break;
        default:
          text[at] = "0123456789 ()>\r\n\t*FMTO-+"[below(25)];
          break;
      }
    }
    return text;
  }

 private:
  size_t below(size_t n) { return size_t(random_.below(n)); }
  std::string noise(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += char(below(256));
    return bytes;
  }

  testsupport::Random random_;
};

std::string sectorData() {
  return "Sector warps\n"
         "1 2 10 99\n2 1 10 99\n10 11 1 2\n11 10 12\n12 11 13\n"
         "13 12 14\n14 13 15\n15 14\n20 21 22\n21 20 22\n22 20 21\n";
}

std::string plotCapture() {
  return "FM > 1\nTO > 15\n1 > 10 > 11 > (12)\n> 13 > 14 > 15\n"
         "FM > 20\nTO > 22\n20 > 21\n***\nFM > 2\nTO > 1\n2 > 1\n";
}

std::string database() {
  std::string bytes("\x12\x34\xDE\xAD\xFA\xCE\x43\x21\0\0\0\0\0\x0E\x64\0", 16);
  for (int s = 1; s <= 100; ++s) {
    std::string record(16, '\0');
    record[0] = 1;
    record[4] = char(s % 100 + 1);
    record[6] = char((s + 6) % 100 + 1);
    bytes += record;
  }
  return bytes;
}

struct Source {
  const char* file;
  const char* option;
  std::string (*contents)();
  uint64_t seed;
};

const Source kSources[] = {
    {"sectors.txt", "/ssectors.txt", sectorData, 1},
    {"plots.txt", "/wplots.txt", plotCapture, 2},
    {"base.db", "/cbase.db", database, 3},
};

// Each source is damaged in 60 rounds, one mutator per source carrying on
// from round to round; the rounds are run in chunks so that the chunks can
// run side by side.
constexpr int kRounds = 60;
constexpr int kRoundsPerChunk = 10;

class DamagedInput : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DamagedInput, EndsCleanlyWithAReportedStatus) {
  const Source& source = kSources[std::get<0>(GetParam())];
  const int first = std::get<1>(GetParam()) * kRoundsPerChunk;
  Mutator mutator(source.seed);
  // The earlier chunks' damage, so that each round sees what it would in
  // one unbroken run.
  for (int round = 0; round < first; ++round) mutator.damage(source.contents());
  for (int round = first; round < first + kRoundsPerChunk; ++round) {
    TempDir dir;
    testsupport::writeFile(dir.file(source.file),
                           mutator.damage(source.contents()));
    const RunResult run = testsupport::runProgram(
        dir.path(), {"/n100", "/m2", "/e3", source.option}, 60);
    SCOPED_TRACE(testing::Message() << source.file << " round " << round);
    EXPECT_TRUE(run.status == 0 || run.status == 2 || run.status == 4)
        << "status " << run.status << "\n"
        << testsupport::visible(run.out);
    EXPECT_EQ("", testsupport::withoutWarnings(run.err));
  }
}

// "sectors_txt_rounds_10_to_19"
std::string chunkName(
    const testing::TestParamInfo<std::tuple<int, int>>& info) {
  std::string name = kSources[std::get<0>(info.param)].file;
  for (char& c : name)
    if (c == '.') c = '_';
  const int first = std::get<1>(info.param) * kRoundsPerChunk;
  return name + "_rounds_" + std::to_string(first) + "_to_" +
         std::to_string(first + kRoundsPerChunk - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, DamagedInput,
    testing::Combine(testing::Range(0, 3),
                     testing::Range(0, kRounds / kRoundsPerChunk)),
    chunkName);

}  // namespace
