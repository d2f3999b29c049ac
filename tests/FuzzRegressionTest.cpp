// Inputs kept from fuzzing, in fuzz/regressions/<target>/ (every finding,
// and a sample per target), replayed the way fuzz/targets runs that target:
// each run must end with one of the program's own statuses and write
// nothing but the program's own warnings to standard error (where the
// sanitizers of the checked build report memory faults).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

struct Replay {
  std::string target;
  std::string program;            // as named in fuzz/targets
  std::vector<std::string> args;  // "@@" stands for the input
  std::string input;              // path of the kept input
};

// One replay per kept input of every target.
std::vector<Replay> replays() {
  const std::string fuzz = ZARNOOK_FUZZ_DIR;
  std::vector<Replay> all;
  std::ifstream targets(fuzz + "/targets");
  std::string line;
  while (std::getline(targets, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Replay replay;
    fields >> replay.target >> replay.program;
    for (std::string arg; fields >> arg;) replay.args.push_back(arg);
    const std::string kept = fuzz + "/regressions/" + replay.target;
    for (const std::string& name : testsupport::listDirectory(kept)) {
      replay.input = kept + "/" + name;
      all.push_back(replay);
    }
  }
  return all;
}

// Shown as the kept input's path in test listings.
void PrintTo(const Replay& replay, std::ostream* os) { *os << replay.input; }

std::string programPath(const std::string& program) {
  return program == "zarnook" ? testsupport::programPath()
                              : std::string(ZARNOOK_FUZZ_HARNESS);
}

// "regressions/sectors/long-line" becomes "sectors_long_line".
std::string testName(const testing::TestParamInfo<Replay>& info) {
  const std::string& input = info.param.input;
  std::string name =
      info.param.target + "_" + input.substr(input.rfind('/') + 1);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class FuzzRegression : public testing::TestWithParam<Replay> {};

TEST_P(FuzzRegression, EndsWithAReportedStatus) {
  const Replay& replay = GetParam();
  testsupport::TempDir dir;
  std::string bytes;
  ASSERT_TRUE(testsupport::readFile(replay.input, bytes)) << replay.input;
  testsupport::writeFile(dir.file("input"), bytes);
  std::vector<std::string> args;
  for (std::string arg : replay.args) {
    const size_t at = arg.find("@@");
    if (at != std::string::npos) arg.replace(at, 2, "input");
    args.push_back(arg);
  }
  const testsupport::RunResult run = testsupport::runCommand(
      dir.path(), programPath(replay.program), args, 60);
  EXPECT_TRUE(run.status >= 0 && run.status <= 4)
      << "status " << run.status << "\n"
      << testsupport::visible(run.out);
  EXPECT_EQ("", testsupport::withoutWarnings(run.err));
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(replays()),
                         testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
