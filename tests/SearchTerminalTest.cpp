// The search on a terminal: keys typed while it runs are not echoed, also
// after the program was stopped and continued in the foreground, and the
// terminal's attributes after the run are those before it, whether the run
// ends normally or is ended by the interrupt, termination, hangup or quit
// signal during the search.
//
// The program runs with a pseudo-terminal as its standard input and
// controlling terminal, in the terminal's foreground, and with standard
// output into a pipe of one page that is filled beforehand so that exactly
// the output up to the search's header fits: the program then blocks on the
// search's first progress counter, in the middle of the search, until the
// test reads. Anything the terminal itself shows can only be echo.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>
#include <termios.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::now;
using testsupport::pause1ms;
using testsupport::readUntil;
using testsupport::TempDir;
using testsupport::visible;

const std::vector<std::string> kArgs = {"/ssectors.txt"};
const std::string kSearchHeader =
    "\nProspecting potential bubbles with entrance :        ";

// A ring of 1000 sectors: the search visits every entrance and finds
// nothing.
std::string ringOfSectors() {
  std::string text;
  for (int s = 1; s <= 1000; ++s)
    text += std::to_string(s) + " " + std::to_string(s % 1000 + 1) + " " +
            std::to_string((s + 998) % 1000 + 1) + "\n";
  return text;
}

struct TerminalRun {
  std::string out;    // standard output, the filler included
  std::string shown;  // what the terminal showed
  pid_t pid = -1;
  int status = -1;
  bool attributesKept = false;
  bool finished = false;
};

// Runs the program on a new terminal in `dir`; once it is blocked inside
// the search, calls `meanwhile` (if given) with its pid and the terminal's
// master side, types `typed` and sends `signal` (if not 0).
TerminalRun runBlockedInSearch(
    const std::string& dir, size_t outputBefore, const std::string& typed,
    int signal, const std::function<bool(pid_t, int)>& meanwhile = nullptr) {
  TerminalRun run;
  int out[2], report[2];
  if (pipe(out) != 0 || pipe(report) != 0) return run;
  fcntl(out[1], F_SETPIPE_SZ, int(sysconf(_SC_PAGESIZE)));
  const size_t capacity = size_t(fcntl(out[1], F_GETPIPE_SZ));
  if (capacity <= outputBefore) return run;
  const std::string filler(capacity - outputBefore, 'f');
  if (write(out[1], filler.data(), filler.size()) != ssize_t(filler.size()))
    return run;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    close(out[0]);
    close(report[0]);
    testsupport::TerminalProgram program;
    program.args = kArgs;
    program.out = out[1];
    program.pidReport = report[1];
    const testsupport::TerminalFacts facts =
        testsupport::superviseOnTerminal(dir, program);
    const ssize_t ignored = write(report[1], &facts, sizeof facts);
    (void)ignored;
    _exit(0);
  }
  close(out[1]);
  close(report[1]);
  const double deadline = now() + 120;
  bool ok =
      read(report[0], &run.pid, sizeof run.pid) == ssize_t(sizeof run.pid);
  while (ok && !(testsupport::bytesWaiting(out[0]) == int(capacity) &&
                 testsupport::processState(run.pid) == 'S')) {
    ok = now() < deadline;
    pause1ms();
  }
  if (ok && meanwhile) ok = meanwhile(run.pid, master);
  ok = ok && write(master, typed.data(), typed.size()) == ssize_t(typed.size());
  if (ok && signal != 0) {
    ok = kill(run.pid, signal) == 0;
    // A write woken by the signal must not find room before it is taken.
    while (ok && testsupport::signalPending(run.pid, signal)) {
      ok = now() < deadline;
      pause1ms();
    }
  }
  ok = ok && readUntil(out[0], run.out, 0, deadline);
  ok = ok && readUntil(master, run.shown, 0, deadline);
  testsupport::TerminalFacts facts;
  ok = ok && read(report[0], &facts, sizeof facts) == ssize_t(sizeof facts);
  if (!ok) kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(out[0]);
  close(report[0]);
  close(master);
  run.out.erase(0, filler.size());
  run.status = facts.status;
  run.attributesKept = facts.attributesKept == 1;
  run.finished = ok;
  return run;
}

class SearchOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(dir_.file("sectors.txt"), ringOfSectors());
    // The whole output of a run, from a run that is not on a terminal.
    const testsupport::RunResult reference =
        testsupport::runProgram(dir_.path(), kArgs);
    ASSERT_EQ(0, reference.status);
    whole_ = reference.out;
    const size_t header = whole_.find(kSearchHeader);
    ASSERT_NE(std::string::npos, header);
    beforeSearch_ = whole_.substr(0, header + kSearchHeader.size());
  }

  TempDir dir_;
  std::string whole_;
  std::string beforeSearch_;
};

TEST_F(SearchOnTerminal, KeysTypedDuringTheSearchAreNotEchoed) {
  const TerminalRun run =
      runBlockedInSearch(dir_.path(), beforeSearch_.size(), "xy", 0);
  ASSERT_TRUE(run.finished) << "the run did not end in time";
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", visible(run.shown));
  EXPECT_EQ(visible(whole_), visible(run.out));
  EXPECT_TRUE(run.attributesKept);
}

TEST_F(SearchOnTerminal, SignalDuringTheSearchRestoresTheTerminal) {
  for (const int ending : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(ending));
    const TerminalRun run =
        runBlockedInSearch(dir_.path(), beforeSearch_.size(), "", ending);
    ASSERT_TRUE(run.finished) << "the run did not end in time";
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", visible(run.shown));
    EXPECT_EQ(visible(beforeSearch_ + "\n\nAborting.\n"), visible(run.out));
    EXPECT_TRUE(run.attributesKept);
  }
}

// The quit key ends the run as SIGQUIT ends any program, without the
// message of an interrupt, and puts the terminal back first. (No core file
// is made.)
TEST_F(SearchOnTerminal, QuitDuringTheSearchRestoresTheTerminal) {
  const rlimit noCore = {0, 0};
  ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &noCore));
  const TerminalRun run =
      runBlockedInSearch(dir_.path(), beforeSearch_.size(), "", SIGQUIT);
  ASSERT_TRUE(run.finished) << "the run did not end in time";
  EXPECT_EQ(128 + SIGQUIT, run.status);
  EXPECT_EQ("", visible(run.shown));
  EXPECT_EQ(visible(beforeSearch_), visible(run.out));
  EXPECT_TRUE(run.attributesKept);
}

bool echoes(int master) {
  termios attributes{};
  return tcgetattr(master, &attributes) == 0 && (attributes.c_lflag & ECHO);
}

// Stopped (as by Ctrl-Z) during the search, the program finds the terminal
// echoing again, as a shell leaves it; continued in the foreground (fg), it
// turns echo off again, so keys typed then are not shown.
TEST_F(SearchOnTerminal, ContinuedInTheForegroundKeysAreNotEchoed) {
  const auto stopAndContinue = [](pid_t pid, int master) {
    const double deadline = now() + 60;
    if (kill(pid, SIGSTOP) != 0) return false;
    while (testsupport::processState(pid) != 'T') {
      if (now() > deadline) return false;
      pause1ms();
    }
    termios shells{};
    if (tcgetattr(master, &shells) != 0) return false;
    shells.c_lflag |= ECHO;
    if (tcsetattr(master, TCSANOW, &shells) != 0) return false;
    if (kill(pid, SIGCONT) != 0) return false;
    // The program turns echo off as it continues; a while is given.
    const double settled = now() + 10;
    while (echoes(master) && now() < settled) pause1ms();
    return true;
  };
  const TerminalRun run = runBlockedInSearch(
      dir_.path(), beforeSearch_.size(), "xy", 0, stopAndContinue);
  ASSERT_TRUE(run.finished) << "the run did not end in time";
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", visible(run.shown));
  EXPECT_EQ(visible(whole_), visible(run.out));
  EXPECT_TRUE(run.attributesKept);
}

}  // namespace
