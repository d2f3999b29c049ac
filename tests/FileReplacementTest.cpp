// FileReplacement: which way a file is replaced (by rename or in place),
// what each way keeps of the old file, and that nothing is changed before
// commit() or when the replacement is abandoned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "io/FileReplacement.h"
#include "ReplacedFiles.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

const std::string kOld = "the old content, longer than the new";
const std::string kNew = "new content";

class Replacing : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }

  std::string contents(const std::string& name) const {
    std::string bytes = "(missing)";
    testsupport::readFile(path(name), bytes);
    return bytes;
  }

  struct stat status(const std::string& name) const {
    struct stat s {};
    lstat(path(name).c_str(), &s);
    return s;
  }

  // Replaces `name` with kNew; true when open() and commit() succeeded and
  // the way taken was by rename (`byRename`) or in place.
  static bool replace(const std::string& name, bool& byRename) {
    FileReplacement replacement;
    if (!replacement.open(name)) return false;
    byRename = replacement.byRename();
    std::fputs(kNew.c_str(), replacement.stream());
    return replacement.commit();
  }

  TempDir dir_;
};

// Each kind of file is replaced the way it must be, keeping what it must.
class ReplacingEachKind
    : public testing::TestWithParam<testsupport::ReplacedFile> {
 protected:
  TempDir dir_;
};

TEST_P(ReplacingEachKind, KeepsWhatTheKindMustKeep) {
  const testsupport::ReplacedFile& kind = GetParam();
  if (!kind.make(dir_, "map.db", kOld)) GTEST_SKIP()
        << "cannot be made here (by this user, on this file system)";
  const mode_t mask = umask(022);
  FileReplacement replacement;
  const bool opened = replacement.open(dir_.file("map.db"));
  umask(mask);
  ASSERT_TRUE(opened);
  EXPECT_EQ(kind.byRename, replacement.byRename());
  std::fputs(kNew.c_str(), replacement.stream());
  ASSERT_TRUE(replacement.commit());
  kind.check(dir_, "map.db", kNew);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplacingEachKind, testing::ValuesIn(testsupport::kReplacedFiles),
    [](const testing::TestParamInfo<testsupport::ReplacedFile>& info) {
      return testsupport::testNameOf(info.param);
    });

TEST_F(Replacing, NothingChangesBeforeCommitOrWhenAbandoned) {
  testsupport::writeFile(path("map.db"), kOld);
  {
    FileReplacement replacement;
    ASSERT_TRUE(replacement.open(path("map.db")));
    std::fputs(kNew.c_str(), replacement.stream());
    std::fflush(replacement.stream());
    EXPECT_EQ(kOld, contents("map.db"));
  }
  EXPECT_EQ(kOld, contents("map.db"));
  EXPECT_EQ(std::vector<std::string>{"map.db"}, dir_.listing());
}

TEST_F(Replacing, NamesThatCannotBeWrittenAreRefused) {
  const std::string tooLong(300, 'a');
  for (const std::string& name : {path("missing/map.db"), path(tooLong)}) {
    FileReplacement replacement;
    EXPECT_FALSE(replacement.open(name));
  }
  EXPECT_EQ(std::vector<std::string>{}, dir_.listing());
}

// Runs `body` in a child process as the unprivileged user nobody; its
// result is the child's exit status (0 for true).
bool asNobody(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(testsupport::becomeNobody() && body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return testsupport::exitStatus(status) == 0;
}

// Only the superuser can make files of other owners, so this runs only as
// the superuser: a user who may write the file and its directory but cannot
// give a new file the file's owner falls back to writing in place.
TEST_F(Replacing, UserWhoCannotKeepTheOwnerWritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  testsupport::writeFile(path("map.db"), kOld);
  ASSERT_EQ(0, chown(path("map.db").c_str(), 12345, 23456));
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
  ASSERT_EQ(0, chmod(path("map.db").c_str(), 0666));
  if (!testsupport::nobodyReaches(dir_.path()))
    GTEST_SKIP() << "the user nobody cannot reach " << dir_.path()
                 << " (is TMPDIR private?)";
  const ino_t inode = status("map.db").st_ino;
  const std::string name = path("map.db");
  EXPECT_TRUE(asNobody([&] {
    bool byRename = true;
    return replace(name, byRename) && !byRename;
  }));
  EXPECT_EQ(kNew, contents("map.db"));
  EXPECT_EQ(inode, status("map.db").st_ino);
  EXPECT_EQ(12345u, status("map.db").st_uid);
}

}  // namespace
