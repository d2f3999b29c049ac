// The space bar stops the search: the program runs on a pseudo-terminal with
// keys already typed, so its first keyboard check (at entrance 50) finds
// them. A space ends the search there, and the bubbles of entrances 1 to 49
// are trimmed and reported with status 0; other keys are swallowed; keys
// after the space stay in the terminal's queue. With standard input that is
// not a terminal the search always runs to its end.
//
// The universe: a ring of two-way warps through every sector that is not in
// a pocket, and six pockets, each a chain p1 - p2 - p3 of two-way warps
// hanging off one ring sector (its entrance). With /m2 each pocket is
// recorded once from its entrance (4 sectors) and once from p1 (3 sectors);
// trimming keeps the larger. Growth along the ring always exceeds the size
// limit, so nothing else is recorded.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::execProgram;
using testsupport::exitStatus;
using testsupport::now;
using testsupport::readUntil;
using testsupport::redirectToFile;
using testsupport::TempDir;
using testsupport::visible;

constexpr int kTotal = 3000;

struct Pocket {
  int entrance;
  int chain[3];
};

// Pockets by entrance. The one at 50 is where the stopped search ends, so it
// is never prospected; the one at 51 has its p1 (40) below 50, so a stopped
// search records that inner part alone.
const Pocket kPockets[] = {
    {20, {1, 2, 3}},          {35, {2986, 2987, 2988}},
    {49, {2989, 2990, 2991}}, {50, {2992, 2993, 2994}},
    {51, {40, 41, 42}},       {700, {2995, 2996, 2997}},
};

// Out-warps of every sector, in the order its line lists them.
std::map<int, std::vector<int>> universe() {
  std::set<int> inPockets;
  for (const Pocket& p : kPockets) inPockets.insert(p.chain, p.chain + 3);
  std::vector<int> ring;
  for (int s = 1; s <= kTotal; ++s)
    if (inPockets.count(s) == 0) ring.push_back(s);
  std::map<int, std::vector<int>> warps;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i)
    warps[ring[i]] = {ring[(i + n - 1) % n], ring[(i + 1) % n]};
  for (const Pocket& p : kPockets) {
    warps[p.entrance].push_back(p.chain[0]);
    warps[p.chain[0]] = {p.entrance, p.chain[1]};
    warps[p.chain[1]] = {p.chain[0], p.chain[2]};
    warps[p.chain[2]] = {p.chain[1]};
  }
  return warps;
}

// One line per sector, in sector order.
std::string sectorDataFile() {
  std::string text;
  for (const auto& [sector, targets] : universe()) {
    text += std::to_string(sector);
    for (int t : targets) text += " " + std::to_string(t);
    text += "\n";
  }
  return text;
}

std::string width5(int n) {
  char field[16];
  std::snprintf(field, sizeof field, "%5d", n);
  return field;
}

// An out-warp that is two-way, explored and not an entrance.
std::string plain(int n) { return " " + width5(n) + "  "; }
// An out-warp to the entrance.
std::string braced(int n) { return "{" + width5(n) + "}"; }
std::string detail(int n) { return "Sector " + width5(n) + "  -  "; }

const std::string kBlockEnd =
    "\n"
    "----------------------------------------"
    "----------------------------------------\n"
    "\n";

// The report block of a whole pocket, recorded from its ring sector, whose
// ring neighbours are left and right.
std::string pocketBlock(int left, const Pocket& p, int right) {
  const int e = p.entrance, a = p.chain[0], b = p.chain[1], c = p.chain[2];
  const auto n = [](int v) { return std::to_string(v); };
  return "3-sector bubble with entrance at " + n(e) + ".\n\n" +
         "Sectors in bubble:\n" + " " + n(a) + "   " + n(b) + "   " + n(c) +
         "  \n\n" + detail(e) + plain(left) + plain(right) + plain(a) + "\n" +
         detail(a) + braced(e) + plain(b) + "\n" + detail(b) + plain(a) +
         plain(c) + "\n" + detail(c) + plain(b) + "\n" + kBlockEnd;
}

// The pocket at 51 recorded from its p1, sector 40: 40, 41 and 42.
const std::string kInnerBlock40 =
    "2-sector bubble with entrance at 40.\n"
    "\n"
    "Sectors in bubble:\n"
    " 41   42  \n"
    "\n"
    "Sector    40  -      51      41  \n"
    "Sector    41  -  {   40}    42  \n"
    "Sector    42  -      41  \n" +
    kBlockEnd;

std::string fullReport() {
  return pocketBlock(19, kPockets[0], 21) + pocketBlock(34, kPockets[1], 36) +
         pocketBlock(48, kPockets[2], 50) + pocketBlock(49, kPockets[3], 51) +
         pocketBlock(50, kPockets[4], 52) + pocketBlock(699, kPockets[5], 701);
}

// Entrances 1 to 49: the pockets at 20, 35 and 49 whole, and the inner part
// of the pocket at 51, in the order they were found.
std::string stoppedReport() {
  return pocketBlock(19, kPockets[0], 21) + pocketBlock(34, kPockets[1], 36) +
         kInnerBlock40 + pocketBlock(48, kPockets[2], 50);
}

// Progress counters for step, 2 * step, ... up to last.
std::string counters(int step, int last) {
  std::string shown;
  for (int n = step; n <= last; n += step) shown += "\b\b\b\b\b" + width5(n);
  return shown;
}

// The console output, the search having shown its counter up to
// `lastShown` before it ended.
std::string consoleOutput(int lastShown, int prospects, int found) {
  return "\nReading warp data for sector:      " + counters(50, kTotal) +
         "\b\b\b\b\b" + width5(kTotal) + "\n" +
         "\nSetting one-way warp status for sector:        " +
         counters(50, kTotal) + "\n" +
         "\nProspecting potential bubbles with entrance :        " +
         counters(10, lastShown) + "\n" + "\nTrimming " +
         std::to_string(prospects) + " potential bubbles...\n" +
         "\nNumber of bubbles found: " + std::to_string(found) + "\n" + "\n";
}

// At entrance 50 the counter shows 40: the check comes before the counter.
const std::string kStoppedOutput = consoleOutput(40, 5, 4);
const std::string kFullOutput = consoleOutput(kTotal, 12, 6);

const std::vector<std::string> kArgs = {"/n3000", "/m2", "/ssectors.txt"};

struct TerminalRun {
  std::string out;  // what the terminal showed, "\r\n" turned back into "\n"
  int status = -1;
  int keysLeft = -1;  // bytes still in the terminal's input queue afterwards
  bool attributesKept = false;
  bool finished = false;
};

// Runs the program on a new pseudo-terminal in `dir`, with `typed` already
// typed (and echoed) before it starts.
TerminalRun runOnTerminal(const std::string& dir, const std::string& typed,
                          bool background = false) {
  TerminalRun run;
  int go[2], report[2];
  if (pipe(go) != 0 || pipe(report) != 0) return run;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    close(go[1]);
    close(report[0]);
    char ready;
    if (read(go[0], &ready, 1) != 1) _exit(126);
    close(go[0]);
    testsupport::TerminalProgram program;
    program.args = kArgs;
    program.background = background;
    const testsupport::TerminalFacts facts =
        testsupport::superviseOnTerminal(dir, program);
    const ssize_t ignored = write(report[1], &facts, sizeof facts);
    (void)ignored;
    _exit(0);
  }
  close(go[0]);
  close(report[1]);
  const double deadline = now() + 240;
  // Wait for the echo of the typed keys so that it cannot mix with the
  // program's output.
  std::string echo;
  bool ok = write(master, typed.data(), typed.size()) == ssize_t(typed.size());
  ok = ok && readUntil(master, echo, typed.size(), deadline);
  ok = ok && echo == typed && write(go[1], "g", 1) == 1;
  std::string shown;
  ok = ok && readUntil(master, shown, 0, deadline);
  testsupport::TerminalFacts facts;
  ok = ok && read(report[0], &facts, sizeof facts) == ssize_t(sizeof facts);
  if (!ok) kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(go[1]);
  close(report[0]);
  close(master);
  for (size_t i = 0; i < shown.size(); ++i)
    if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n'))
      run.out += shown[i];
  run.status = facts.status;
  run.keysLeft = facts.keysLeft;
  run.attributesKept = facts.attributesKept == 1;
  run.finished = ok;
  return run;
}

struct TypedCase {
  const char* typed;
  bool stops;
  int keysLeft;
};

TEST(SpaceBarStop, KeysTypedBeforeTheFirstCheck) {
  const TypedCase cases[] = {
      {" ", true, 0},      // a space stops the search at entrance 50
      {"xq ", true, 0},    // other keys are read and dropped, then the space
      {" zz", true, 2},    // keys after the space stay in the queue
      {"\xE9 ", true, 0},  // a byte above 127 does not end the reading
      {"xq", false, 0},    // no space: the search runs to its end
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    TempDir dir;
    testsupport::writeFile(dir.file("sectors.txt"), sectorDataFile());
    const TerminalRun run = runOnTerminal(dir.path(), c.typed);
    ASSERT_TRUE(run.finished) << "the run did not end in time";
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(visible(c.stops ? kStoppedOutput : kFullOutput),
              visible(run.out));
    std::string report;
    ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
    EXPECT_EQ(c.stops ? stoppedReport() : fullReport(), report);
    EXPECT_EQ(c.keysLeft, run.keysLeft);
    EXPECT_TRUE(run.attributesKept);
    std::string errors;
    testsupport::readFile(dir.file("stderr.txt"), errors);
    EXPECT_EQ("", errors);
  }
}

// A run in the background of its terminal (as with `zarnook ... &` from a
// shell) is neither stopped by the terminal nor stopped by the keyboard: the
// space typed stays unread.
TEST(SpaceBarStop, BackgroundRunIgnoresTheKeyboard) {
  TempDir dir;
  testsupport::writeFile(dir.file("sectors.txt"), sectorDataFile());
  const TerminalRun run = runOnTerminal(dir.path(), " ", true);
  ASSERT_TRUE(run.finished) << "the run did not end in time";
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(visible(kFullOutput), visible(run.out));
  std::string report;
  ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  EXPECT_EQ(fullReport(), report);
  EXPECT_EQ(1, run.keysLeft);
  EXPECT_TRUE(run.attributesKept);
}

struct FileRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the program in `dir` with standard input from `input` and output to
// files, waiting generously and killing it if it does not end.
FileRun runWithInput(const std::string& dir, int input) {
  FileRun run;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(input, STDIN_FILENO);
    redirectToFile(STDOUT_FILENO, "stdout.txt");
    redirectToFile(STDERR_FILENO, "stderr.txt");
    execProgram(kArgs);
  }
  int status = 0;
  const double deadline = now() + 240;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    const timespec t{0, 10000000};
    nanosleep(&t, nullptr);
  }
  run.status = exitStatus(status);
  testsupport::readFile(dir + "/stdout.txt", run.out);
  testsupport::readFile(dir + "/stderr.txt", run.err);
  return run;
}

void expectFullRun(const TempDir& dir, const FileRun& run) {
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(visible(kFullOutput), visible(run.out));
  EXPECT_EQ("", run.err);
  std::string report;
  ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  EXPECT_EQ(fullReport(), report);
}

// With a file or a pipe of spaces as standard input the search is never
// stopped by the keyboard.
class SpaceBarStopNotATerminal
    : public testing::TestWithParam<testsupport::NonTerminalInput> {};

TEST_P(SpaceBarStopNotATerminal, SearchRunsToItsEnd) {
  TempDir dir;
  testsupport::writeFile(dir.file("sectors.txt"), sectorDataFile());
  const int input = GetParam().open(dir, "     \n");
  ASSERT_GE(input, 0);
  expectFullRun(dir, runWithInput(dir.path(), input));
  close(input);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SpaceBarStopNotATerminal,
    testing::ValuesIn(testsupport::kNonTerminalInputs),
    [](const testing::TestParamInfo<testsupport::NonTerminalInput>& info) {
      return std::string(info.param.name);
    });

}  // namespace
