// Opening the database: a name that exists but is not a regular file is
// not a database, and runs that share one take turns.
//
// A run that will rewrite the database holds it exclusively from before it
// reads it until the new map is in place, and a run that only reads it
// shares it while reading; a run that must wait says so once and goes on
// when it may. Two updates started together therefore both end up in the
// database, a run never reads one half rewritten, and no lock file is
// left. The tests hold the database themselves, as another run would, to
// catch the program waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::now;
using testsupport::readUntil;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::visible;

const std::string kWaiting =
    "\nWaiting for another run to finish with the database...\n";

// A database of `sectors` sectors with nothing known of any.
std::string emptyDatabase(int sectors) {
  const unsigned char header[16] = {
      0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE, 0x43, 0x21, 0, 0, 0, 0, 0, 14,
      static_cast<unsigned char>(sectors & 0xFF),
      static_cast<unsigned char>(sectors >> 8)};
  return std::string(reinterpret_cast<const char*>(header), sizeof header) +
         std::string(16 * size_t(sectors), '\0');
}

// The program started in `dir` with standard output into a pipe, killed if
// the test ends before it does.
class Program {
 public:
  Program(const std::string& dir, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      testsupport::stdinFromDevNull();
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      testsupport::execProgram(args);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Reads standard output until it holds `want` bytes; false if the
  // program does not write that much in a generous while.
  bool readSome(size_t want) {
    return readUntil(out_, out_text_, want, now() + 60);
  }
  // Whether the program has not ended yet.
  bool running() {
    int status = 0;
    if (status_ >= 0 || waitpid(pid_, &status, WNOHANG) != 0) {
      if (status_ < 0) status_ = testsupport::exitStatus(status);
      return false;
    }
    return true;
  }
  // Reads the rest of standard output and waits for the end: the status.
  int finish() {
    readUntil(out_, out_text_, 0, now() + 120);
    if (status_ < 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = testsupport::exitStatus(status);
    }
    return status_;
  }
  // Whether the program ends (closes its output) within `seconds`; one
  // that does not is killed when the object goes.
  bool endsWithin(double seconds) {
    return readUntil(out_, out_text_, 0, now() + seconds) && finish() >= 0;
  }
  const std::string& out() const { return out_text_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string out_text_;
};

// The test's own hold on a file, as another run would take it. Not passed
// on to the program, which would otherwise hold it too.
class Hold {
 public:
  Hold(const std::string& path, int operation)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    locked_ = fd_ >= 0 && flock(fd_, operation) == 0;
  }
  ~Hold() { release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  bool locked() const { return locked_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

std::string contents(const std::string& path) {
  std::string bytes;
  testsupport::readFile(path, bytes);
  return bytes;
}

// What a run with the same arguments writes when it has the database to
// itself, made in a directory of its own from the same files.
std::string databaseWrittenAlone(const std::vector<std::string>& args,
                                 const std::string& database,
                                 const std::string& sectors) {
  TempDir alone;
  if (!database.empty()) testsupport::writeFile(alone.file("map.db"), database);
  testsupport::writeFile(alone.file("sectors.txt"), sectors);
  const RunResult run = testsupport::runProgram(alone.path(), args);
  EXPECT_EQ(0, run.status) << visible(run.out);
  return contents(alone.file("map.db"));
}

TEST(DatabaseTurns, UpdateWaitsWhileAnotherRunReadsTheDatabase) {
  TempDir dir;
  const std::string old = emptyDatabase(100);
  testsupport::writeFile(dir.file("map.db"), old);
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n");
  const std::vector<std::string> args = {"/u", "/bmap.db", "/ssectors.txt"};
  const std::string merged = databaseWrittenAlone(args, old, "1 2\n");

  Hold reader(dir.file("map.db"), LOCK_SH);
  ASSERT_TRUE(reader.locked());
  Program update(dir.path(), args);
  ASSERT_TRUE(update.readSome(kWaiting.size())) << visible(update.out());
  EXPECT_EQ(visible(kWaiting), visible(update.out()));
  EXPECT_TRUE(update.running());
  EXPECT_TRUE(contents(dir.file("map.db")) == old);

  reader.release();
  EXPECT_EQ(0, update.finish()) << visible(update.out());
  EXPECT_EQ(0u, update.out().find(kWaiting + "\nReading binary data"))
      << visible(update.out());
  EXPECT_TRUE(contents(dir.file("map.db")) == merged);
  EXPECT_EQ((std::vector<std::string>{"map.db", "sectors.txt"}),
            dir.listing());
}

// While another run rewrites the database, a search of it waits; when that
// run has put its new database in place by rename, the search reads the
// new one, not the file it waited on.
TEST(DatabaseTurns, SearchWaitsForAnUpdateAndReadsItsDatabase) {
  TempDir dir;
  testsupport::writeFile(dir.file("map.db"), emptyDatabase(100));
  testsupport::writeFile(dir.file("sectors.txt"),
                         "1 2 3\n2 1 3\n3 1 2 10\n10 3 11\n11 10 12\n"
                         "12 11 13\n13 12\n");
  const std::string updated = databaseWrittenAlone(
      {"/u", "/bmap.db", "/ssectors.txt"}, emptyDatabase(100),
      contents(dir.file("sectors.txt")));
  const std::vector<std::string> search = {"/m2", "/bmap.db"};
  TempDir alone;
  testsupport::writeFile(alone.file("map.db"), updated);
  const RunResult searchedAlone = testsupport::runProgram(alone.path(), search);
  ASSERT_NE(std::string::npos,
            searchedAlone.out.find("\nNumber of bubbles found: 2\n"))
      << visible(searchedAlone.out);

  Hold writer(dir.file("map.db"), LOCK_EX);
  ASSERT_TRUE(writer.locked());
  Program reader(dir.path(), search);
  ASSERT_TRUE(reader.readSome(kWaiting.size())) << visible(reader.out());
  EXPECT_EQ(visible(kWaiting), visible(reader.out()));
  EXPECT_TRUE(reader.running());

  testsupport::writeFile(dir.file("new.db"), updated);
  ASSERT_EQ(0, rename(dir.file("new.db").c_str(), dir.file("map.db").c_str()));
  writer.release();
  EXPECT_EQ(0, reader.finish()) << visible(reader.out());
  EXPECT_EQ(visible(kWaiting + searchedAlone.out), visible(reader.out()));
  EXPECT_TRUE(contents(dir.file("bubbles.lst")) ==
              contents(alone.file("bubbles.lst")));
}

// Two updates of one database started together, each with half of one
// universe's sectors, leave the database with both halves, as one run
// with all of them does; for a database that exists and for one that the
// first of them creates. Each try starts both as close together as it can.
TEST(DatabaseTurns, TwoUpdatesAtOnceKeepBothMerges) {
  const int sectors = 5000;
  std::string odd, even;
  for (int s = 1; s <= sectors; ++s) {
    const std::string line = std::to_string(s) + " " +
                             std::to_string(s % sectors + 1) + " " +
                             std::to_string((s + sectors - 2) % sectors + 1) +
                             "\n";
    (s % 2 ? odd : even) += line;
  }
  const std::vector<std::string> first = {"/u", "/n5000", "/bmap.db",
                                          "/sodd.txt"};
  const std::vector<std::string> second = {"/u", "/n5000", "/bmap.db",
                                           "/seven.txt"};
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing database" : "new database");
    const std::string start = exists ? emptyDatabase(sectors) : "";
    const std::string both = databaseWrittenAlone(
        {"/u", "/n5000", "/bmap.db", "/ssectors.txt"}, start, odd + even);
    int lost = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
      TempDir dir;
      if (exists) testsupport::writeFile(dir.file("map.db"), start);
      testsupport::writeFile(dir.file("odd.txt"), odd);
      testsupport::writeFile(dir.file("even.txt"), even);
      Program a(dir.path(), first);
      Program b(dir.path(), second);
      EXPECT_EQ(0, a.finish()) << visible(a.out());
      EXPECT_EQ(0, b.finish()) << visible(b.out());
      if (contents(dir.file("map.db")) != both) ++lost;
      EXPECT_EQ((std::vector<std::string>{"even.txt", "map.db", "odd.txt"}),
                dir.listing());
    }
    EXPECT_EQ(0, lost) << "tries that lost one of the merges, of 10";
  }
}

// While another run rewrites the second database, a run that reads it
// (to merge it into its own, or to search it) waits, and reads the new
// one once it is in place: never a copy half old and half new.
TEST(DatabaseTurns, SecondDatabaseWaitsForAnUpdate) {
  const std::string sectors = "1 2 3\n2 1 3\n3 1 2 10\n10 3 11\n11 10 12\n"
                              "12 11 13\n13 12\n";
  const std::string updated = databaseWrittenAlone(
      {"/u", "/bmap.db", "/ssectors.txt"}, emptyDatabase(100), sectors);
  const std::vector<std::vector<std::string>> readers = {
      {"/u", "/bmap.db", "/caux.db"}, {"/m2", "/caux.db"}};
  for (const std::vector<std::string>& args : readers) {
    SCOPED_TRACE(args[1]);
    TempDir dir;
    testsupport::writeFile(dir.file("aux.db"), emptyDatabase(100));
    testsupport::writeFile(dir.file("map.db"), emptyDatabase(100));
    TempDir alone;
    testsupport::writeFile(alone.file("aux.db"), updated);
    testsupport::writeFile(alone.file("map.db"), emptyDatabase(100));
    const RunResult readAlone = testsupport::runProgram(alone.path(), args);

    Hold writer(dir.file("aux.db"), LOCK_EX);
    ASSERT_TRUE(writer.locked());
    Program reader(dir.path(), args);
    ASSERT_TRUE(reader.readSome(kWaiting.size())) << visible(reader.out());
    EXPECT_EQ(visible(kWaiting), visible(reader.out()));
    EXPECT_TRUE(reader.running());

    testsupport::writeFile(dir.file("new.db"), updated);
    ASSERT_EQ(0,
              rename(dir.file("new.db").c_str(), dir.file("aux.db").c_str()));
    writer.release();
    EXPECT_EQ(0, reader.finish()) << visible(reader.out());
    EXPECT_EQ(visible(kWaiting + readAlone.out), visible(reader.out()));
    for (const std::string name : {"map.db", "bubbles.lst"})
      EXPECT_TRUE(contents(dir.file(name)) == contents(alone.file(name)))
          << name;
  }
}

// Runs that each rewrite one database and read the other, named the
// other way round, take their locks in one order and so never wait for
// each other forever; a database named twice is locked once.
TEST(DatabaseTurns, CrossedDatabasesNeverWaitForEachOther) {
  TempDir dir;
  const std::string x = databaseWrittenAlone(
      {"/u", "/bmap.db", "/ssectors.txt"}, emptyDatabase(100), "1 2\n");
  const std::string y = databaseWrittenAlone(
      {"/u", "/bmap.db", "/ssectors.txt"}, emptyDatabase(100), "3 4\n");
  testsupport::writeFile(dir.file("x.db"), x);
  testsupport::writeFile(dir.file("y.db"), y);
  for (int attempt = 0; attempt < 20; ++attempt) {
    Program a(dir.path(), {"/u", "/bx.db", "/cy.db"});
    Program b(dir.path(), {"/u", "/by.db", "/cx.db"});
    Program self(dir.path(), {"/u", "/bx.db", "/cx.db"});
    ASSERT_TRUE(a.endsWithin(60)) << "attempt " << attempt;
    ASSERT_TRUE(b.endsWithin(60)) << "attempt " << attempt;
    ASSERT_TRUE(self.endsWithin(60)) << "attempt " << attempt;
    EXPECT_EQ(0, a.finish()) << visible(a.out());
    EXPECT_EQ(0, b.finish()) << visible(b.out());
    EXPECT_EQ(0, self.finish()) << visible(self.out());
  }
  EXPECT_EQ((std::vector<std::string>{"x.db", "y.db"}), dir.listing());
}

// Runs `program` in `dir` with `args` and the environment variables
// `environment` (name, value, name, value...), as kNobody when the tests
// run as the superuser, its output dropped; not waited for.
pid_t startCreator(const std::string& program, const std::string& dir,
                   const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (size_t i = 0; i + 1 < environment.size(); i += 2)
      setenv(environment[i].c_str(), environment[i + 1].c_str(), 1);
    if (chdir(dir.c_str()) != 0 || !testsupport::stdinFromDevNull() ||
        !testsupport::redirectToFile(STDOUT_FILENO, "/dev/null") ||
        !testsupport::redirectToFile(STDERR_FILENO, "/dev/null") ||
        (geteuid() == 0 && !testsupport::becomeNobody()))
      _exit(126);
    testsupport::execCommand(program, args);
  }
  return pid;
}

// Runs that create one database at once in a directory they cannot read
// (so that they cannot lock it) each put their sectors in it: a run that
// finds the database created meanwhile merges into it rather than writing
// over it. Each run has sectors of its own, so the database that holds
// them all is the same whichever run comes first. The same holds where
// new files cannot be made unnamed (a stand-in for open() refuses them;
// not where AddressSanitizer must come first among the libraries).
void expectCreatorsKeepAllMerges(bool unnamedFiles) {
  testsupport::ProgramCopy copy;
  std::vector<std::string> environment;
  if (!unnamedFiles) {
    std::string standIn;
    ASSERT_TRUE(testsupport::readFile(ZARNOOK_SYSTEM_FAILURES, standIn));
    const std::string path = copy.directory() + "/system-failures.so";
    testsupport::writeFile(path, standIn);
    ASSERT_EQ(0, chmod(path.c_str(), 0755));
    environment = {"LD_PRELOAD", path, "ZARNOOK_TEST_TMPFILE", "unsupported"};
  }
  if (geteuid() == 0 && !testsupport::nobodyReaches(copy.directory()))
    GTEST_SKIP() << "the user nobody cannot reach " << copy.directory();
  const std::string base = copy.directory();
  const int kRuns = 10;
  std::string all;
  for (int run = 0; run < kRuns; ++run) {
    std::string lines;
    for (int s = 10 * run + 1; s <= 10 * run + 10; ++s)
      lines += std::to_string(s) + " " + std::to_string(s % 100 + 1) + " " +
               std::to_string((s + 97) % 100 + 1) + "\n";
    testsupport::writeFile(base + "/s" + std::to_string(run) + ".txt", lines);
    all += lines;
  }
  const std::string expected = databaseWrittenAlone(
      {"/u", "/n100", "/bmap.db", "/ssectors.txt"}, "", all);
  const std::string maps = base + "/maps";
  int lost = 0;
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(0, mkdir(maps.c_str(), 0700));
    if (geteuid() == 0) {
      ASSERT_EQ(0, chown(maps.c_str(), testsupport::kNobody,
                         testsupport::kNobodyGroup));
    }
    ASSERT_EQ(0, chmod(maps.c_str(), 0333));
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run)
      runs.push_back(startCreator(copy.path(), base,
                                  {"/u", "/n100", "/bmaps/map.db",
                                   "/ss" + std::to_string(run) + ".txt"},
                                  environment));
    for (const pid_t pid : runs) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_EQ(0, testsupport::exitStatus(status));
    }
    ASSERT_EQ(0, chmod(maps.c_str(), 0700));
    if (contents(maps + "/map.db") != expected) ++lost;
    EXPECT_EQ(std::vector<std::string>{"map.db"},
              testsupport::listDirectory(maps));
    ASSERT_EQ(0, unlink((maps + "/map.db").c_str()));
    ASSERT_EQ(0, rmdir(maps.c_str()));
  }
  EXPECT_EQ(0, lost) << "rounds that lost a run's sectors, of 5";
}

TEST(DatabaseTurns, CreatorsInADirectoryThatCannotBeReadKeepAllMerges) {
  {
    SCOPED_TRACE("new files made unnamed");
    expectCreatorsKeepAllMerges(true);
  }
#ifndef ZARNOOK_TEST_ASAN
  SCOPED_TRACE("new files made under a temporary name");
  expectCreatorsKeepAllMerges(false);
#endif
}

#ifdef ZARNOOK_ATLAS_BINARY
// Whether /proc/locks shows the process `pid` waiting for a lock: a line
// "N: -> FLOCK ADVISORY READ pid ...".
bool waitsForLock(pid_t pid) {
  std::string locks;
  testsupport::readFile("/proc/locks", locks);
  std::istringstream lines(locks);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, access, holder;
    if (fields >> number >> arrow >> kind >> advisory >> access >> holder &&
        arrow == "->" && holder == std::to_string(pid))
      return true;
  }
  return false;
}

// The atlas reads its database under the shared lock runs take: while a
// run rewrites the database the atlas waits for it, and then draws the
// same map as when nothing held it.
TEST(DatabaseTurns, AtlasWaitsForARunRewritingItsDatabase) {
  TempDir dir;
  testsupport::writeFile(
      dir.file("map.db"),
      databaseWrittenAlone({"/u", "/bmap.db", "/ssectors.txt"},
                           emptyDatabase(100), "1 2 3\n2 1 3\n3 1 2\n"));
  testsupport::writeFile(dir.file("bubbles.lst"), "");
  const std::vector<std::string> args = {"--json", "--db", "map.db",
                                         "bubbles.lst"};
  const RunResult alone =
      testsupport::runCommand(dir.path(), ZARNOOK_ATLAS_BINARY, args);
  ASSERT_EQ(0, alone.status) << alone.err;

  Hold writer(dir.file("map.db"), LOCK_EX);
  ASSERT_TRUE(writer.locked());
  const pid_t atlas = fork();
  if (atlas == 0) {
    if (chdir(dir.path().c_str()) != 0 ||
        !testsupport::redirectToFile(STDOUT_FILENO, "page.json"))
      _exit(126);
    testsupport::execCommand(ZARNOOK_ATLAS_BINARY, args);
  }
  const double deadline = now() + 60;
  int status = 0;
  while (!waitsForLock(atlas) && waitpid(atlas, &status, WNOHANG) == 0 &&
         now() < deadline)
    testsupport::pause1ms();
  const bool waited = waitsForLock(atlas);
  writer.release();
  if (waitpid(atlas, &status, 0) != atlas) status = -1;
  EXPECT_TRUE(waited) << "the atlas read the database without waiting";
  EXPECT_EQ(0, testsupport::exitStatus(status));
  EXPECT_EQ(alone.out, contents(dir.file("page.json")));
}
#endif

// The program run with locks failing as `how` says (see FlockFailure).
// AddressSanitizer must come first among the libraries, so there the
// stand-in cannot be loaded.
class FailingLocks {
 public:
  explicit FailingLocks(const char* how) {
    setenv("LD_PRELOAD", ZARNOOK_SYSTEM_FAILURES, 1);
    setenv("ZARNOOK_TEST_FLOCK", how, 1);
  }
  ~FailingLocks() {
    unsetenv("LD_PRELOAD");
    unsetenv("ZARNOOK_TEST_FLOCK");
  }
};

// Where an exclusive lock needs a file open for writing (as over NFS), a
// run that rewrites the database opens it so, and takes its turn.
TEST(DatabaseLocking, UpdateLocksWhereAnExclusiveLockNeedsWriting) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "the stand-in for flock() cannot be loaded";
#endif
  TempDir dir;
  testsupport::writeFile(dir.file("map.db"), emptyDatabase(100));
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n");
  const std::vector<std::string> args = {"/u", "/bmap.db", "/ssectors.txt"};
  const std::string merged =
      databaseWrittenAlone(args, emptyDatabase(100), "1 2\n");

  Hold reader(dir.file("map.db"), LOCK_SH);
  ASSERT_TRUE(reader.locked());
  std::unique_ptr<Program> update;
  {
    const FailingLocks nfs("exclusive-needs-writing");
    update.reset(new Program(dir.path(), args));
  }
  ASSERT_TRUE(update->readSome(kWaiting.size())) << visible(update->out());
  EXPECT_EQ(visible(kWaiting), visible(update->out()));
  reader.release();
  EXPECT_EQ(0, update->finish()) << visible(update->out());
  EXPECT_TRUE(contents(dir.file("map.db")) == merged);
}

// Where no lock can be had at all, the run says so on standard error for
// each database it could not lock and goes on: its standard output and
// files are those of a run that had the locks.
TEST(DatabaseLocking, LockThatCannotBeHadIsTold) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "the stand-in for flock() cannot be loaded";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string unlocked = ": Bad file descriptor\n";
  const Case cases[] = {
      {{"/u", "/bmap.db", "/ssectors.txt"}, "cannot lock map.db" + unlocked},
      {{"/m2", "/bmap.db"}, "cannot lock map.db" + unlocked},
      {{"/u", "/n100", "/bnew.db", "/ssectors.txt"},
       "cannot lock new.db" + unlocked},
      {{"/u", "/bmap.db", "/caux.db"},
       "cannot lock aux.db" + unlocked + "cannot lock map.db" + unlocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TempDir locked, failing;
    for (const TempDir* dir : {&locked, &failing}) {
      testsupport::writeFile(dir->file("map.db"), emptyDatabase(100));
      testsupport::writeFile(dir->file("aux.db"), emptyDatabase(100));
      testsupport::writeFile(dir->file("sectors.txt"), "1 2\n2 3\n3 1\n");
    }
    const RunResult expected = testsupport::runProgram(locked.path(), c.args);
    RunResult run;
    {
      const FailingLocks never("never");
      run = testsupport::runProgram(failing.path(), c.args);
    }
    EXPECT_EQ(expected.status, run.status);
    EXPECT_EQ(visible(expected.out), visible(run.out));
    EXPECT_EQ(c.err, run.err);
    ASSERT_EQ(locked.listing(), failing.listing());
    for (const std::string& name : locked.listing())
      EXPECT_TRUE(contents(locked.file(name)) == contents(failing.file(name)))
          << name;
  }
}

// A database name that exists but is not a regular file (a FIFO, which
// would block the run at opening; a directory; a device) is refused
// before anything is read or written.
TEST(DatabaseKinds, NotARegularFileIsNotValid) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("fifo.db").c_str(), 0600));
  ASSERT_EQ(0, mkdir(dir.file("folder.db").c_str(), 0700));
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n");
  for (const std::string name : {"fifo.db", "folder.db", "/dev/null"}) {
    SCOPED_TRACE(name);
    const RunResult run =
        testsupport::runProgram(dir.path(), {"/b" + name, "/ssectors.txt"}, 20);
    EXPECT_EQ(4, run.status) << visible(run.out);
    EXPECT_EQ("\n\nSpecified binary file is not valid.\n", run.out);
    EXPECT_EQ((std::vector<std::string>{"fifo.db", "folder.db",
                                        "sectors.txt"}),
              dir.listing());
  }
}

// The second database, the sector data file and the plot capture may
// still come through FIFOs.
TEST(DatabaseKinds, FifoStaysWelcomeAsTheSecondDatabase) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("aux.fifo").c_str(), 0600));
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n");
  const pid_t writer = fork();
  if (writer == 0) {
    alarm(60);
    const int fd = open(dir.file("aux.fifo").c_str(), O_WRONLY);
    const std::string bytes = emptyDatabase(100);
    _exit(fd >= 0 && write(fd, bytes.data(), bytes.size()) ==
                         ssize_t(bytes.size())
              ? 0
              : 1);
  }
  const RunResult run = testsupport::runProgram(
      dir.path(), {"/u", "/caux.fifo", "/ssectors.txt"}, 60);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(0, run.status) << visible(run.out);
  EXPECT_EQ(0u, run.out.find("\nReading auxiliary binary data for sector:"))
      << visible(run.out);
}

}  // namespace
