// Rewriting the binary database replaces it as a whole or not at all: a
// write that fails (here because the file-size limit is too small for the
// database) leaves the old file byte for byte and no other file behind, and
// a rewrite that succeeds leaves only the new database.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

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
// the size of any file it writes limited to `limitBytes` and SIGXFSZ
// ignored, so that an oversized write fails instead of killing it.
// Standard output and error go to files in a directory of their own.
RunResult runWithFileSizeLimit(const std::string& directory,
                               const std::vector<std::string>& args,
                               rlim_t limitBytes) {
  TempDir outputs;
  const std::string outPath = outputs.file("out");
  const std::string errPath = outputs.file("err");
  const pid_t child = fork();
  if (child == 0) {
    if (!testsupport::stdinFromDevNull() ||
        !testsupport::redirectToFile(STDOUT_FILENO, outPath) ||
        !testsupport::redirectToFile(STDERR_FILENO, errPath) ||
        chdir(directory.c_str()) != 0)
      _exit(126);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {limitBytes, limitBytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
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

}  // namespace
