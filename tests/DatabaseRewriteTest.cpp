// Rewriting the binary database replaces it as a whole or not at all: a
// write that fails (here because the file-size limit is too small for the
// database) leaves the old file byte for byte and no other file behind, and
// a rewrite that succeeds leaves only the new database. What the old file
// had stays: its other hard links, a symbolic link to it, its owner, group
// and mode; a dangling link has its target created; a database in a
// directory the user may not write to is rewritten in place.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ReplacedFiles.h"
#include "TestSupport.h"

using testsupport::lastLine;
using testsupport::listDirectory;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::visible;

namespace {

const int kSectors = 5000;  // a database of 16 * 5001 = 80016 bytes

std::string header(int sectors) {
  const unsigned char bytes[16] = {
      0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE, 0x43, 0x21, 0, 0, 0, 0, 0, 14,
      static_cast<unsigned char>(sectors & 0xFF),
      static_cast<unsigned char>(sectors >> 8)};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One record: the explored byte, three zero bytes, then up to six targets.
std::string record(unsigned char explored, std::vector<int> targets) {
  std::string bytes(16, '\0');
  bytes[0] = char(explored);
  for (size_t i = 0; i < targets.size(); ++i) {
    bytes[4 + 2 * i] = char(targets[i] & 0xFF);
    bytes[5 + 2 * i] = char(targets[i] >> 8);
  }
  return bytes;
}

// A database of kSectors sectors in which 1 and 2 warp to each other and
// sector 4999 has the explored byte 7; `third` is the record of sector 3.
std::string database(const std::string& third) {
  std::string bytes = header(kSectors) + record(1, {2}) + record(1, {1}) +
                      third;
  for (int s = 4; s <= kSectors; ++s)
    bytes += s == 4999 ? record(7, {}) : record(0, {});
  return bytes;
}

// Runs the program in `directory` like testsupport::runProgram, but with
// `prepare` called in the child just before the program starts, and from
// `program` (a copy made for another user) when given. Standard output and
// error go to files in a directory of their own.
RunResult runPrepared(const std::string& directory,
                      const std::vector<std::string>& args,
                      const std::function<bool()>& prepare,
                      const std::string& program = testsupport::programPath()) {
  TempDir outputs;
  const std::string outPath = outputs.file("out");
  const std::string errPath = outputs.file("err");
  const pid_t child = fork();
  if (child == 0) {
    if (!testsupport::stdinFromDevNull() ||
        !testsupport::redirectToFile(STDOUT_FILENO, outPath) ||
        !testsupport::redirectToFile(STDERR_FILENO, errPath) ||
        chdir(directory.c_str()) != 0 || !prepare())
      _exit(126);
    testsupport::execCommand(program, args);
  }
  RunResult result;
  int status = 0;
  waitpid(child, &status, 0);
  result.status = testsupport::exitStatus(status);
  testsupport::readFile(outPath, result.out);
  testsupport::readFile(errPath, result.err);
  return result;
}

// With the size of any file the program writes limited to `limitBytes`.
// The signal a write beyond the limit raises (SIGXFSZ) keeps the action
// that ends a program, as in a shell after `ulimit -f`: the program itself
// must make such a write fail instead.
RunResult runWithFileSizeLimit(const std::string& directory,
                               const std::vector<std::string>& args,
                               rlim_t limitBytes) {
  return runPrepared(directory, args, [limitBytes] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit = {limitBytes, limitBytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
}

const std::vector<std::string> kUpdateArgs = {"/u", "/bmap.db",
                                              "/ssectors.txt"};
const rlim_t kLimit = 16384;  // room for the console output, not the database

TEST(DatabaseRewrite, FailedWriteLeavesOldDatabase) {
  TempDir dir;
  const std::string old = database(record(0, {}));
  testsupport::writeFile(dir.file("map.db"), old);
  testsupport::writeFile(dir.file("sectors.txt"), "3 4\n");
  const std::vector<std::string> before = dir.listing();

  const RunResult run = runWithFileSizeLimit(dir.path(), kUpdateArgs, kLimit);
  EXPECT_EQ(4, run.status);
  EXPECT_EQ("Error writing to binary sector file.", lastLine(run.out))
      << visible(run.out);
  EXPECT_EQ("", run.err);
  std::string after;
  ASSERT_TRUE(testsupport::readFile(dir.file("map.db"), after));
  EXPECT_TRUE(after == old) << "the old database was changed";
  EXPECT_EQ(before, dir.listing());
}

TEST(DatabaseRewrite, FailedWriteOfNewDatabaseLeavesNoFile) {
  TempDir dir;
  testsupport::writeFile(dir.file("sectors.txt"), "3 4\n");

  const RunResult run =
      runWithFileSizeLimit(dir.path(), {"/u", "/n5000", "/bmap.db",
                                        "/ssectors.txt"}, kLimit);
  EXPECT_EQ(4, run.status);
  EXPECT_EQ("Error writing to binary sector file.", lastLine(run.out))
      << visible(run.out);
  EXPECT_EQ(std::vector<std::string>{"sectors.txt"}, dir.listing());
}

TEST(DatabaseRewrite, RewriteReplacesDatabaseAndLeavesNoOtherFile) {
  TempDir dir;
  testsupport::writeFile(dir.file("map.db"), database(record(0, {})));
  testsupport::writeFile(dir.file("sectors.txt"), "3 4\n");

  const RunResult run = testsupport::runProgram(dir.path(), kUpdateArgs);
  EXPECT_EQ(0, run.status) << visible(run.out);
  EXPECT_EQ("", run.err);
  std::string after;
  ASSERT_TRUE(testsupport::readFile(dir.file("map.db"), after));
  EXPECT_TRUE(after == database(record(1, {4})))
      << "the database does not hold the merged map";
  EXPECT_EQ((std::vector<std::string>{"map.db", "sectors.txt"}),
            dir.listing());
}

TEST(DatabaseRewrite, RewriteInAnotherDirectoryLeavesNoOtherFile) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("maps").c_str(), 0700));
  testsupport::writeFile(dir.file("maps/map.db"), database(record(0, {})));
  testsupport::writeFile(dir.file("sectors.txt"), "3 4\n");

  const RunResult run = testsupport::runProgram(
      dir.path(), {"/u", "/bmaps/map.db", "/ssectors.txt"});
  EXPECT_EQ(0, run.status) << visible(run.out);
  std::string after;
  ASSERT_TRUE(testsupport::readFile(dir.file("maps/map.db"), after));
  EXPECT_TRUE(after == database(record(1, {4})))
      << "the database does not hold the merged map";
  EXPECT_EQ((std::vector<std::string>{"maps", "sectors.txt"}), dir.listing());
  EXPECT_EQ(std::vector<std::string>{"map.db"},
            listDirectory(dir.file("maps")));
}

const std::string kOld = database(record(0, {}));
const std::string kMerged = database(record(1, {4}));

// A directory with sectors.txt, and the files' contents and kinds checked
// after a run.
class DatabaseKept : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(dir_.file("sectors.txt"), "3 4\n");
  }

  std::string contents(const std::string& name) const {
    std::string bytes;
    testsupport::readFile(dir_.file(name), bytes);
    return bytes;
  }

  struct stat status(const std::string& name) const {
    struct stat s {};
    lstat(dir_.file(name).c_str(), &s);
    return s;
  }

  void expectRunUpdates(const std::vector<std::string>& args) {
    const RunResult run = testsupport::runProgram(dir_.path(), args);
    EXPECT_EQ(0, run.status) << visible(run.out);
    EXPECT_EQ("", run.err);
  }

  // Whether the user nobody can run the program's copy in the directory.
  bool nobodyCanRun() const {
    return testsupport::nobodyReaches(program_.path()) &&
           testsupport::nobodyReaches(dir_.file("sectors.txt"));
  }

  // Runs the program in the directory as the user the test is about: as
  // the superuser, a copy of it runs as nobody; otherwise the program runs
  // as the user running the test.
  RunResult runAsUser(const std::vector<std::string>& args) const {
    if (!superuser_) return runPrepared(dir_.path(), args, [] { return true; });
    return runPrepared(dir_.path(), args, testsupport::becomeNobody,
                       program_.path());
  }

  static constexpr const char* kNobodyCannotRun =
      "the user nobody cannot reach the temporary directory (is TMPDIR "
      "private?)";

  const bool superuser_ = geteuid() == 0;
  TempDir dir_;
  testsupport::ProgramCopy program_;
};

// The database made from sectors.txt alone: sector 3 explored, warping to 4.
std::string newDatabase() {
  std::string bytes = header(kSectors) + record(0, {}) + record(0, {}) +
                      record(1, {4});
  for (int s = 4; s <= kSectors; ++s) bytes += record(0, {});
  return bytes;
}

// Whatever kind of file the database is, the run rewrites it as the
// replacement of a file's content promises for that kind.
class DatabaseOfEachKind
    : public testing::TestWithParam<testsupport::ReplacedFile> {
 protected:
  TempDir dir_;
};

TEST_P(DatabaseOfEachKind, IsRewrittenKeepingWhatTheKindMustKeep) {
  const testsupport::ReplacedFile& kind = GetParam();
  testsupport::writeFile(dir_.file("sectors.txt"), "3 4\n");
  if (!kind.make(dir_, "map.db", kOld)) GTEST_SKIP()
        << "cannot be made here (by this user, on this file system)";
  const mode_t mask = umask(022);
  const RunResult run = testsupport::runProgram(
      dir_.path(), {"/u", "/n5000", "/bmap.db", "/ssectors.txt"});
  umask(mask);
  EXPECT_EQ(0, run.status) << visible(run.out);
  EXPECT_EQ("", run.err);
  kind.check(dir_, "map.db", kind.exists ? kMerged : newDatabase());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DatabaseOfEachKind, testing::ValuesIn(testsupport::kReplacedFiles),
    [](const testing::TestParamInfo<testsupport::ReplacedFile>& info) {
      return testsupport::testNameOf(info.param);
    });

// The superuser may write to any directory, so as the superuser the
// program (a copy that user can reach) runs as the unprivileged user
// nobody, who owns the database but not the directory; otherwise the
// directory is made read-only.
TEST_F(DatabaseKept, UnwritableDirectoryIsUpdatedInPlace) {
  testsupport::writeFile(dir_.file("map.db"), kOld);
  const ino_t inode = status("map.db").st_ino;
  if (superuser_) {
    ASSERT_EQ(0, chown(dir_.file("map.db").c_str(), testsupport::kNobody,
                       testsupport::kNobodyGroup));
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));
    if (!nobodyCanRun()) GTEST_SKIP() << kNobodyCannotRun;
  } else {
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0555));
  }
  const RunResult run = runAsUser(kUpdateArgs);
  chmod(dir_.path().c_str(), 0700);
  EXPECT_EQ(0, run.status) << visible(run.out);
  EXPECT_TRUE(contents("map.db") == kMerged);
  EXPECT_EQ(inode, status("map.db").st_ino);
  EXPECT_EQ((std::vector<std::string>{"map.db", "sectors.txt"}),
            dir_.listing());
}

// A database the user may write but not read is not a new one: rebuilding
// it from the other sources would throw the stored map away. The run ends
// as with a source that cannot be opened, before the report is created.
// The superuser may read any file, so as the superuser the program runs as
// nobody, who owns the database and may write to the directory.
TEST_F(DatabaseKept, UnreadableDatabaseIsNotReplaced) {
  testsupport::writeFile(dir_.file("map.db"), kOld);
  ASSERT_EQ(0, chmod(dir_.file("map.db").c_str(), 0200));
  if (superuser_) {
    ASSERT_EQ(0, chown(dir_.file("map.db").c_str(), testsupport::kNobody,
                       testsupport::kNobodyGroup));
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
    ASSERT_EQ(0, chmod(dir_.file("sectors.txt").c_str(), 0644));
    if (!nobodyCanRun()) GTEST_SKIP() << kNobodyCannotRun;
  }
  const RunResult run = runAsUser({"/bmap.db", "/ssectors.txt"});
  chmod(dir_.path().c_str(), 0700);
  ASSERT_EQ(0, chmod(dir_.file("map.db").c_str(), 0600));
  EXPECT_EQ(1, run.status) << visible(run.out);
  EXPECT_EQ("Bad sector data filename: map.db", lastLine(run.out))
      << visible(run.out);
  EXPECT_EQ("map.db: Permission denied\n", run.err);
  EXPECT_TRUE(contents("map.db") == kOld) << "the database was replaced";
  EXPECT_EQ((std::vector<std::string>{"map.db", "sectors.txt"}),
            dir_.listing());
}

// With standard output closed (">&-"), the first file the program opened
// after it would take its descriptor and receive the console output. A new
// database, one rewritten in place (it has a second link) and a new one
// written by a run that also searches each end up byte for byte as in a
// run whose output is read; so do they with all three standard
// descriptors closed.
TEST(ClosedStandardDescriptors, FilesAreAsWithOutputRead) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool existingWithSecondLink;
    std::vector<int> closed;
  };
  const std::vector<int> output = {STDOUT_FILENO};
  const std::vector<int> all = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const Case cases[] = {
      {"new database", {"/u", "/n5000", "/bmap.db", "/ssectors.txt"}, false,
       output},
      {"second link", kUpdateArgs, true, output},
      {"new database and search", {"/n5000", "/bmap.db", "/ssectors.txt"},
       false, output},
      {"all three closed", {"/n5000", "/bmap.db", "/ssectors.txt"}, true,
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir read;
    TempDir closed;
    for (const TempDir* dir : {&read, &closed}) {
      testsupport::writeFile(dir->file("sectors.txt"), "3 4\n");
      if (!c.existingWithSecondLink) continue;
      testsupport::writeFile(dir->file("map.db"), kOld);
      ASSERT_EQ(0, link(dir->file("map.db").c_str(),
                        dir->file("copy.db").c_str()));
    }
    ASSERT_EQ(0, testsupport::runProgram(read.path(), c.args).status);
    const RunResult run = runPrepared(closed.path(), c.args, [&c] {
      for (int fd : c.closed) close(fd);
      return true;
    });
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.out);
    ASSERT_EQ(read.listing(), closed.listing());
    for (const std::string& name : read.listing()) {
      std::string expected, got;
      testsupport::readFile(read.file(name), expected);
      testsupport::readFile(closed.file(name), got);
      EXPECT_TRUE(got == expected) << name << " differs";
    }
  }
}

// A temporary file of the program's pattern left a day ago (by a run
// killed outright where new files cannot be made unnamed) is removed by
// the next run that rewrites a database beside it; a recent one, which a
// run may still be writing, and other names stay.
TEST_F(DatabaseKept, StaleTemporaryFilesAreRemoved) {
  testsupport::writeFile(dir_.file("map.db"), kOld);
  const std::vector<std::string> stay = {
      ".zarnook-db-Recent", "zarnook-db-Xy12Zw", ".zarnook-db-Olderthan"};
  for (const std::string& name : stay)
    testsupport::writeFile(dir_.file(name), "x");
  testsupport::writeFile(dir_.file(".zarnook-db-Old123"), "x");
  const timeval twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0},
                                 {time(nullptr) - 2 * 86400, 0}};
  for (const char* name : {".zarnook-db-Old123", "zarnook-db-Xy12Zw",
                           ".zarnook-db-Olderthan"})
    ASSERT_EQ(0, utimes(dir_.file(name).c_str(), twoDaysAgo));

  expectRunUpdates(kUpdateArgs);
  std::vector<std::string> left = {"map.db", "sectors.txt"};
  left.insert(left.end(), stay.begin(), stay.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, dir_.listing());
}

// Deciding how to write a new database creates nothing at its name: the
// only event for that name is the one that puts the complete new file
// there (a link of a file made without a name, or a rename).
TEST_F(DatabaseKept, NewDatabaseAppearsOnlyWhenComplete) {
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.path().c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_TO),
            0);
  expectRunUpdates({"/u", "/n5000", "/bmap.db", "/ssectors.txt"});
  std::vector<uint32_t> events;
  alignas(inotify_event) char buffer[65536];
  ssize_t got;
  while ((got = read(watch, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + got;) {
      const inotify_event* event = reinterpret_cast<inotify_event*>(at);
      if (event->len > 0 && std::string(event->name) == "map.db")
        events.push_back(event->mask);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  ASSERT_EQ(1u, events.size());
  EXPECT_TRUE(events[0] == IN_CREATE || events[0] == IN_MOVED_TO)
      << events[0];
}

}  // namespace
