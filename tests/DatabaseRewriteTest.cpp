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
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
// `prepare` called in the child just before the program starts. Standard
// output and error go to files in a directory of their own.
RunResult runPrepared(const std::string& directory,
                      const std::vector<std::string>& args,
                      const std::function<bool()>& prepare) {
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
    testsupport::execProgram(args);
  }
  RunResult result;
  int status = 0;
  waitpid(child, &status, 0);
  result.status = testsupport::exitStatus(status);
  testsupport::readFile(outPath, result.out);
  testsupport::readFile(errPath, result.err);
  return result;
}

// With the size of any file the program writes limited to `limitBytes` and
// SIGXFSZ ignored, so that an oversized write fails instead of killing it.
RunResult runWithFileSizeLimit(const std::string& directory,
                               const std::vector<std::string>& args,
                               rlim_t limitBytes) {
  return runPrepared(directory, args, [limitBytes] {
    signal(SIGXFSZ, SIG_IGN);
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

  TempDir dir_;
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
  if (!kind.make(dir_, "map.db", kOld)) GTEST_SKIP() << "needs the superuser";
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
// program runs as the unprivileged user nobody, who owns the database but
// not the directory; otherwise the directory is made read-only.
TEST_F(DatabaseKept, UnwritableDirectoryIsUpdatedInPlace) {
  const bool superuser = geteuid() == 0;
  const uid_t nobody = 65534;
  testsupport::writeFile(dir_.file("map.db"), kOld);
  const ino_t inode = status("map.db").st_ino;
  if (superuser) {
    ASSERT_EQ(0, chown(dir_.file("map.db").c_str(), nobody, nobody));
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));
  } else {
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0555));
  }
  const RunResult run = runPrepared(dir_.path(), kUpdateArgs, [=] {
    return !superuser || (setgid(nobody) == 0 && setuid(nobody) == 0);
  });
  chmod(dir_.path().c_str(), 0700);
  EXPECT_EQ(0, run.status) << visible(run.out);
  EXPECT_TRUE(contents("map.db") == kMerged);
  EXPECT_EQ(inode, status("map.db").st_ino);
  EXPECT_EQ((std::vector<std::string>{"map.db", "sectors.txt"}),
            dir_.listing());
}

// Deciding how to write a new database creates nothing at its name: the
// only event for that name is the rename that puts the new file there.
TEST_F(DatabaseKept, NewDatabaseAppearsOnlyByRename) {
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
  EXPECT_EQ(std::vector<uint32_t>{IN_MOVED_TO}, events);
}

}  // namespace
