// Runs of each input kind, and a search with every mode that changes how
// bubbles are grown and kept, checked by valgrind's memcheck: no invalid
// access, no use of an uninitialised value and no leak at a normal end.
// Skipped where valgrind is missing, and in a sanitized build, whose own
// checks replace it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The valgrind program on the search path, or "" if there is none.
std::string valgrindPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/valgrind";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

struct Sample {
  const char* name;
  std::vector<std::string> args;
};

const std::string kExamples = ZARNOOK_EXAMPLES_DIR;

// base.db and aux.db are copies of the sample database in the run's
// directory; the first of them is rewritten with the merge.
const Sample kSamples[] = {
    {"SectorDataFile",
     {"/n5000", "/m6", "/x25", "/s" + kExamples + "/sectors.txt"}},
    {"PlotCapture", {"/n1000", "/m4", "/x20", "/w" + kExamples + "/plots.txt"}},
    {"DatabaseWithAuxiliary", {"/m6", "/x25", "/bbase.db", "/caux.db"}},
    {"SearchBogusThreeEntrancesGobbling",
     {"/m6", "/x25", "/e3", "/f", "/g", "/c" + kExamples + "/sample.db"}},
};

void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.name; }

class Memcheck : public testing::TestWithParam<Sample> {};

TEST_P(Memcheck, CleanRun) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "the sanitizers check this build";
#endif
  const std::string valgrind = valgrindPath();
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";

  testsupport::TempDir dir;
  std::string database;
  ASSERT_TRUE(testsupport::readFile(kExamples + "/sample.db", database));
  testsupport::writeFile(dir.file("base.db"), database);
  testsupport::writeFile(dir.file("aux.db"), database);

  std::vector<std::string> args = {
      "-q", "--error-exitcode=99", "--leak-check=full",
      "--errors-for-leak-kinds=definite,indirect,possible",
      testsupport::programPath()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const testsupport::RunResult run =
      testsupport::runCommand(dir.path(), valgrind, args);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_NE(std::string::npos, run.out.find("Number of bubbles found: "))
      << testsupport::visible(run.out);
}

INSTANTIATE_TEST_SUITE_P(Samples, Memcheck, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<Sample>& info) {
                           return info.param.name;
                         });

}  // namespace
