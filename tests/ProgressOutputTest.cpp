// Progress counters are held back and written in blocks. The first counter
// after other text goes out at once; after it, a standard output that is
// not a terminal sees the counters only when many have gathered, a second
// has passed, or other text follows them, while a terminal sees a counter at
// once when none was written in the last thirtieth of a second. Either way
// the bytes are those of every counter, in order.
//
// The program is caught while it waits for more lines of a sector data file
// that is a FIFO, so nothing here depends on timing.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::bytesWaiting;
using testsupport::now;
using testsupport::pause1ms;
using testsupport::processState;
using testsupport::readUntil;
using testsupport::TempDir;
using testsupport::visible;

const std::string kHeader = "\nReading warp data for sector:      ";

// Lines for sectors 1 to `count` of a 1000-sector universe.
std::string sectorLines(int count) {
  std::string lines;
  for (int s = 1; s <= count; ++s) lines += std::to_string(s) + "\n";
  return lines;
}

// What a load-only run of those lines shows: a counter at every 50th line
// and the last sector read.
std::string loadOutput(int count) {
  std::string shown = kHeader;
  for (int s = 50; s <= count; s += 50) {
    const std::string number = std::to_string(s);
    shown += "\b\b\b\b\b" + std::string(5 - number.size(), ' ') + number;
  }
  return shown;
}

// The program loading a FIFO, standard output into `out`.
class FifoRun {
 public:
  FifoRun(const TempDir& dir, int out) {
    fifoPath_ = dir.file("sectors.fifo");
    if (mkfifo(fifoPath_.c_str(), 0600) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      testsupport::stdinFromDevNull();
      dup2(out, STDOUT_FILENO);
      testsupport::redirectToFile(STDERR_FILENO, "stderr.txt");
      testsupport::execProgram({"/n1000", "/u", "/ssectors.fifo"});
    }
    fifo_ = testsupport::openFifoForWriting(fifoPath_);
  }
  ~FifoRun() {
    if (fifo_ >= 0) close(fifo_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  FifoRun(const FifoRun&) = delete;
  FifoRun& operator=(const FifoRun&) = delete;

  bool started() const { return pid_ > 0 && fifo_ >= 0; }

  // Writes the lines and waits until the program has read them all and
  // waits for more.
  bool feed(const std::string& lines) {
    if (write(fifo_, lines.data(), lines.size()) != ssize_t(lines.size()))
      return false;
    const double deadline = now() + 120;
    while (!(bytesWaiting(fifo_) == 0 && processState(pid_) == 'S')) {
      if (now() > deadline) return false;
      pause1ms();
    }
    return true;
  }

  // Ends the file; the exit status once the program has ended.
  int finish() {
    close(fifo_);
    fifo_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return testsupport::exitStatus(status);
  }

 private:
  std::string fifoPath_;
  pid_t pid_ = -1;
  int fifo_ = -1;
};

TEST(ProgressOutput, HeldBackWhenNotATerminal) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(0, pipe(out));
  FifoRun run(dir, out[1]);
  close(out[1]);
  ASSERT_TRUE(run.started());
  std::string got;
  ASSERT_TRUE(readUntil(out[0], got, kHeader.size(), now() + 120));
  ASSERT_TRUE(run.feed(sectorLines(150)));
  // The counter for 50 is out; those for 100 and 150 are held.
  const std::string first = loadOutput(50);
  EXPECT_TRUE(readUntil(out[0], got, first.size(), now() + 120));
  EXPECT_EQ(0, bytesWaiting(out[0]));
  EXPECT_EQ(visible(first), visible(got));

  EXPECT_EQ(0, run.finish());
  EXPECT_TRUE(readUntil(out[0], got, 0, now() + 120));
  close(out[0]);
  EXPECT_EQ(visible(loadOutput(150) + "\b\b\b\b\b  150\n\n"), visible(got));
}

// Lines for sectors `from` to `to` of a 1000-sector universe.
std::string sectorLines(int from, int to) {
  return sectorLines(to).substr(sectorLines(from - 1).size());
}

TEST(ProgressOutput, ShownAtOnceOnATerminal) {
  TempDir dir;
  int master = -1, terminal = -1;
  ASSERT_EQ(0, openpty(&master, &terminal, nullptr, nullptr, nullptr));
  FifoRun run(dir, terminal);
  close(terminal);
  ASSERT_TRUE(run.started());
  // The terminal turns each line end into a carriage return and a line
  // feed.
  std::string got;
  ASSERT_TRUE(run.feed(sectorLines(50)));
  const std::string first = "\r" + loadOutput(50);
  EXPECT_TRUE(readUntil(master, got, first.size(), now() + 120));
  // A tenth of a second later the next counter is shown at once as well.
  usleep(100000);
  ASSERT_TRUE(run.feed(sectorLines(51, 100)));
  const std::string second = "\r" + loadOutput(100);
  EXPECT_TRUE(readUntil(master, got, second.size(), now() + 120));
  EXPECT_EQ(visible(second), visible(got));

  EXPECT_EQ(0, run.finish());
  EXPECT_TRUE(readUntil(master, got, 0, now() + 120));
  close(master);
  EXPECT_EQ(visible(second + "\b\b\b\b\b  100\r\n\r\n"), visible(got));
}

}  // namespace
