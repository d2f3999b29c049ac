// The runs that the README and the documents in docs/ show on the bundled
// sample, run again: every block that shows `./zarnook` commands (run from
// build/, beside examples/) and the screen they leave must still leave that
// screen. A line "..." in the shown output stands for any number of lines;
// every other line must be on the screen, in order, as shown; a command
// shown without output must end well. `make run` is the search its recipe
// makes, and `cp` copies as cp does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// One shown command and the lines shown after it.
struct ShownRun {
  std::string document;
  std::string command;
  std::vector<std::string> screen;
};

std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> all;
  for (std::string word; in >> word;) all.push_back(word);
  return all;
}

// The commands this test knows how to run.
bool runnable(const std::string& command) {
  const std::vector<std::string> w = words(command);
  return !w.empty() &&
         (w[0] == "./zarnook" || w[0] == "cp" || command == "make run");
}

// The fenced blocks of `document` whose first line is a command this test
// can run, split into commands and the lines shown after each.
std::vector<ShownRun> shownRuns(const std::string& name) {
  std::string text;
  EXPECT_TRUE(
      testsupport::readFile(std::string(ZARNOOK_SOURCE_DIR) + "/" + name, text))
      << name;
  std::istringstream in(text);
  std::vector<ShownRun> runs;
  bool inBlock = false;
  bool taken = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      taken = false;
      if (inBlock) {
        std::string first;
        std::streampos at = in.tellg();
        std::getline(in, first);
        in.seekg(at);
        taken = first.rfind("$ ", 0) == 0 && runnable(first.substr(2));
      }
      continue;
    }
    if (!inBlock || !taken) continue;
    if (line.rfind("$ ", 0) == 0)
      runs.push_back({name, line.substr(2), {}});
    else
      runs.back().screen.push_back(line);
  }
  return runs;
}

// The lines a terminal shows for `bytes`: a backspace steps back over the
// line, a carriage return goes to its start, and what follows overwrites.
std::vector<std::string> screenOf(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (char c : bytes) {
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line.push_back(c);
      ++column;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string withoutTrailingBlanks(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Whether `shown` matches `screen` from `from` on, "..." matching any
// number of lines.
bool matches(const std::vector<std::string>& shown, size_t s,
             const std::vector<std::string>& screen, size_t from) {
  if (s == shown.size()) return from == screen.size();
  if (shown[s] == "...") {
    for (size_t next = from; next <= screen.size(); ++next)
      if (matches(shown, s + 1, screen, next)) return true;
    return false;
  }
  return from < screen.size() &&
         withoutTrailingBlanks(shown[s]) ==
             withoutTrailingBlanks(screen[from]) &&
         matches(shown, s + 1, screen, from + 1);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Runs `command` in `build`, beside `examples`.
RunResult runShown(const std::string& build, const std::string& command) {
  if (command == "make run")
    return testsupport::runProgram(
        build, {"/m6", "/x25", "/n5000", "/s../examples/sectors.txt",
                "/obubbles.lst"});
  std::vector<std::string> args = words(command);
  const std::string program = args[0];
  args.erase(args.begin());
  if (program == "cp") return testsupport::runCommand(build, "/bin/cp", args);
  return testsupport::runProgram(build, args);
}

class DocumentedRuns : public testing::TestWithParam<const char*> {};

TEST_P(DocumentedRuns, LeaveTheScreenTheyShow) {
  TempDir dir;
  const std::string build = dir.file("build");
  ASSERT_EQ(0, mkdir(build.c_str(), 0777));
  ASSERT_EQ(0, symlink(ZARNOOK_EXAMPLES_DIR, dir.file("examples").c_str()));
  const std::vector<ShownRun> runs = shownRuns(GetParam());
  for (const ShownRun& run : runs) {
    const RunResult result = runShown(build, run.command);
    EXPECT_EQ(0, result.status) << run.document << ": $ " << run.command;
    if (run.screen.empty()) continue;  // a command shown without its output
    const std::vector<std::string> screen = screenOf(result.out);
    EXPECT_TRUE(matches(run.screen, 0, screen, 0))
        << run.document << ": $ " << run.command << "\nshown:\n"
        << joined(run.screen) << "on the screen:\n"
        << joined(screen);
  }
}

TEST(DocumentedRuns, EveryDocumentShowsSome) {
  for (const char* document :
       {"README.md", "docs/formats.md", "docs/databases.md"})
    EXPECT_FALSE(shownRuns(document).empty()) << document;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentedRuns,
                         testing::Values("README.md", "docs/formats.md",
                                         "docs/databases.md"));

}  // namespace
