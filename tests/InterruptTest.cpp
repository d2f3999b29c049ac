// The interrupt signal ends the run at once: "\n\nAborting.\n" are the last
// bytes of standard output and the status is 1. Files already written stay;
// a database being rewritten is left as it was, its half-written
// replacement removed. Termination and hangup do the same, unless hangup
// was ignored when the program started (as nohup does); the quit signal
// removes the replacement too, then ends the run as it ends any program. A
// closed standard output does not stop the run.
//
// The program is caught at a known point without timing: loading a sector
// data file that is a FIFO blocks until the test writes to it, and writing
// to a full pipe as standard output blocks until the test reads.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::bytesWaiting;
using testsupport::now;
using testsupport::openFifoForWriting;
using testsupport::pause1ms;
using testsupport::processState;
using testsupport::readUntil;
using testsupport::signalPending;
using testsupport::TempDir;
using testsupport::visible;

const std::string kAborting = "\n\nAborting.\n";

// The program, started in a directory with standard output into a pipe the
// test holds. Killed when the object goes, should a test fail midway.
class Program {
 public:
  // `ignored`, if not 0, is a signal the program starts with ignored.
  Program(const std::string& dir, const std::vector<std::string>& args, int out,
          int ignored = 0) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (ignored != 0) signal(ignored, SIG_IGN);
    testsupport::stdinFromDevNull();
    dup2(out, STDOUT_FILENO);
    testsupport::redirectToFile(STDERR_FILENO, "stderr.txt");
    testsupport::execProgram(args);
  }
  ~Program() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status, or 128 + the signal that ended it; -1 if it has not
  // ended within a generous while (it is then killed).
  int wait() {
    int status = 0;
    const double deadline = now() + 120;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (now() > deadline) return -1;
      pause1ms();
    }
    waited_ = true;
    return testsupport::exitStatus(status);
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

struct LoadingCase {
  int sectorLines;      // written into the FIFO before the interrupt
  const char* counter;  // the progress it shows
};

TEST(Interrupt, WhileLoadingTheSectorData) {
  const LoadingCase cases[] = {
      {0, ""},
      {50, "\b\b\b\b\b   50"},
  };
  for (const LoadingCase& c : cases) {
    SCOPED_TRACE("after " + std::to_string(c.sectorLines) + " lines");
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.file("sectors.fifo").c_str(), 0600));
    int out[2];
    ASSERT_EQ(0, pipe(out));
    Program program(dir.path(), {"/n100", "/ssectors.fifo"}, out[1]);
    close(out[1]);
    const int fifo = openFifoForWriting(dir.file("sectors.fifo"));
    ASSERT_GE(fifo, 0);
    std::string lines;
    for (int s = 1; s <= c.sectorLines; ++s) lines += std::to_string(s) + "\n";
    ASSERT_EQ(ssize_t(lines.size()), write(fifo, lines.data(), lines.size()));

    // Once the lines are read the program waits for more. A counter it
    // holds back (standard output is not a terminal) is written out
    // before the interrupt's text.
    const std::string header = "\nReading warp data for sector:      ";
    const std::string shown = header + c.counter;
    std::string got;
    ASSERT_TRUE(readUntil(out[0], got, header.size(), now() + 120));
    const double deadline = now() + 120;
    while (!(bytesWaiting(fifo) == 0 && processState(program.pid()) == 'S')) {
      ASSERT_LT(now(), deadline) << "the program never waited for more lines";
      pause1ms();
    }
    ASSERT_EQ(0, kill(program.pid(), SIGINT));
    EXPECT_TRUE(readUntil(out[0], got, 0, now() + 120));
    EXPECT_EQ(1, program.wait());
    EXPECT_EQ(visible(shown + kAborting), visible(got));
    close(fifo);
    close(out[0]);

    // The report was created before loading and stays, empty.
    std::string report = "missing";
    EXPECT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
    EXPECT_EQ("", report);
    std::string errors;
    testsupport::readFile(dir.file("stderr.txt"), errors);
    EXPECT_EQ("", errors);
  }
}

// A valid database of 100 sectors in which sector 5 warps to 6 and 7.
std::string smallDatabase() {
  std::string db("\x12\x34\xDE\xAD\xFA\xCE\x43\x21\0\0\0\0\0\x0E\x64\0", 16);
  db += std::string(16 * 100, '\0');
  const size_t record5 = 16 * 5;
  db[record5] = 1;
  db[record5 + 4] = 6;
  db[record5 + 6] = 7;
  return db;
}

// A hangup the program was started to ignore does not end the run.
TEST(Interrupt, HangupIgnoredFromTheStart) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("sectors.fifo").c_str(), 0600));
  int out[2];
  ASSERT_EQ(0, pipe(out));
  Program program(dir.path(), {"/n100", "/u", "/ssectors.fifo"}, out[1],
                  SIGHUP);
  close(out[1]);
  const int fifo = openFifoForWriting(dir.file("sectors.fifo"));
  ASSERT_GE(fifo, 0);
  std::string got;
  ASSERT_TRUE(readUntil(out[0], got, 1, now() + 120));
  ASSERT_EQ(0, kill(program.pid(), SIGHUP));
  ASSERT_EQ(4, write(fifo, "1 2\n", 4));
  close(fifo);
  EXPECT_TRUE(readUntil(out[0], got, 0, now() + 120));
  EXPECT_EQ(0, program.wait());
  close(out[0]);
  const std::string loaded =
      "\nReading warp data for sector:      \b\b\b\b\b    1\n\n";
  EXPECT_EQ(visible(loaded), visible(got));
}

// Standard output whose reader has gone: every write to it fails, and the
// run still writes its database and report, as a run with its output read
// does, and ends normally.
TEST(Interrupt, ClosedOutputDoesNotStopTheRun) {
  const std::vector<std::string> args = {"/n100", "/m2", "/x5", "/bmap.db",
                                         "/ssectors.txt"};
  TempDir read;
  TempDir closed;
  for (const TempDir* dir : {&read, &closed})
    testsupport::writeFile(dir->file("sectors.txt"),
                           "1 2\n2 1 3\n3 2 4\n4 3 5\n5 4\n");
  ASSERT_EQ(0, testsupport::runProgram(read.path(), args).status);
  int out[2];
  ASSERT_EQ(0, pipe(out));
  close(out[0]);
  Program program(closed.path(), args, out[1]);
  close(out[1]);
  EXPECT_EQ(0, program.wait());
  for (const char* name : {"map.db", "bubbles.lst"}) {
    std::string expected, got;
    ASSERT_TRUE(testsupport::readFile(read.file(name), expected));
    ASSERT_TRUE(testsupport::readFile(closed.file(name), got)) << name;
    EXPECT_TRUE(got == expected) << name << " differs";
  }
  std::string report;
  testsupport::readFile(read.file("bubbles.lst"), report);
  EXPECT_NE("", report);
}

// The rewrite of a database is under way when `ending` arrives: the run
// ends as interrupted (SIGQUIT and SIGKILL: as those signals end a
// program, without a message), the database is as it was and nothing else
// is left, not even by a run killed outright.
void expectRewriteAbandoned(int ending) {
  const bool quit = ending == SIGQUIT || ending == SIGKILL;
  TempDir dir;
  const std::string database = smallDatabase();
  testsupport::writeFile(dir.file("db.bin"), database);
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n2 1\n");
  // Everything the program shows before its "Writing binary data" header.
  const std::string loading =
      "\nReading binary data for sector:      \b\b\b\b\b   50\b\b\b\b\b  100\n"
      "\nReading warp data for sector:      \b\b\b\b\b    2\n";

  // Standard output is a pipe of one page, filled beforehand so that
  // exactly the loading output still fits: the program blocks on the
  // header of the rewrite, after its new database file was started.
  int out[2];
  ASSERT_EQ(0, pipe(out));
  fcntl(out[1], F_SETPIPE_SZ, int(sysconf(_SC_PAGESIZE)));
  const int capacity = fcntl(out[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, int(loading.size()));
  const std::string filler(size_t(capacity) - loading.size(), 'f');
  ASSERT_EQ(ssize_t(filler.size()),
            write(out[1], filler.data(), filler.size()));

  Program program(dir.path(), {"/u", "/bdb.bin", "/ssectors.txt"}, out[1]);
  close(out[1]);
  const double deadline = now() + 120;
  while (!(bytesWaiting(out[0]) == capacity &&
           processState(program.pid()) == 'S')) {
    ASSERT_LT(now(), deadline) << "the program never blocked on its output";
    pause1ms();
  }
  ASSERT_EQ(0, kill(program.pid(), ending));
  // Only once the signal has been taken may the pipe be read: a write
  // woken by the signal would otherwise find room and complete. A run
  // killed outright is waited for instead.
  const int killedStatus = ending == SIGKILL ? program.wait() : -1;
  while (ending != SIGKILL && signalPending(program.pid(), ending)) {
    ASSERT_LT(now(), deadline) << "the interrupt was never taken";
    pause1ms();
  }
  std::string got;
  EXPECT_TRUE(readUntil(out[0], got, 0, now() + 120));
  EXPECT_EQ(quit ? 128 + ending : 1,
            ending == SIGKILL ? killedStatus : program.wait());
  close(out[0]);
  EXPECT_EQ(visible(filler + loading + (quit ? "" : kAborting)), visible(got));

  const std::vector<std::string> left = {"db.bin", "sectors.txt",
                                         "stderr.txt"};
  EXPECT_EQ(left, dir.listing());
  std::string kept;
  ASSERT_TRUE(testsupport::readFile(dir.file("db.bin"), kept));
  EXPECT_TRUE(kept == database) << "the database changed";
  std::string errors;
  testsupport::readFile(dir.file("stderr.txt"), errors);
  EXPECT_EQ("", errors);
}

TEST(Interrupt, WhileRewritingTheDatabase) {
  const rlimit noCore = {0, 0};
  ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &noCore));
  for (const int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(ending));
    expectRewriteAbandoned(ending);
  }
}

}  // namespace
