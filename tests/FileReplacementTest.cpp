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

#include "FileReplacement.h"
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

TEST_F(Replacing, SingleLinkByRename) {
  testsupport::writeFile(path("map.db"), kOld);
  ASSERT_EQ(0, chmod(path("map.db").c_str(), 0604));
  bool byRename = false;
  ASSERT_TRUE(replace(path("map.db"), byRename));
  EXPECT_TRUE(byRename);
  EXPECT_EQ(kNew, contents("map.db"));
  EXPECT_EQ(0604u, status("map.db").st_mode & 07777);
  EXPECT_EQ(std::vector<std::string>{"map.db"}, dir_.listing());
}

TEST_F(Replacing, MissingFileIsCreatedWithTheUsualMode) {
  const mode_t mask = umask(022);
  bool byRename = false;
  EXPECT_TRUE(replace(path("map.db"), byRename));
  umask(mask);
  EXPECT_TRUE(byRename);
  EXPECT_EQ(kNew, contents("map.db"));
  EXPECT_EQ(0644u, status("map.db").st_mode & 07777);
}

TEST_F(Replacing, SecondHardLinkMeansInPlace) {
  testsupport::writeFile(path("map.db"), kOld);
  ASSERT_EQ(0, link(path("map.db").c_str(), path("copy.db").c_str()));
  bool byRename = true;
  ASSERT_TRUE(replace(path("map.db"), byRename));
  EXPECT_FALSE(byRename);
  // Written over the old content and cut to the new length.
  EXPECT_EQ(kNew, contents("copy.db"));
  EXPECT_EQ(status("copy.db").st_ino, status("map.db").st_ino);
}

TEST_F(Replacing, LinksAreFollowedAndKept) {
  ASSERT_EQ(0, mkdir(path("maps").c_str(), 0700));
  testsupport::writeFile(path("maps/real.db"), kOld);
  ASSERT_EQ(0, symlink("maps/real.db", path("link.db").c_str()));
  ASSERT_EQ(0, symlink("maps/new.db", path("dangling.db").c_str()));
  for (const char* link : {"link.db", "dangling.db"}) {
    SCOPED_TRACE(link);
    bool byRename = false;
    ASSERT_TRUE(replace(path(link), byRename));
    EXPECT_TRUE(byRename);
    EXPECT_TRUE(S_ISLNK(status(link).st_mode));
    EXPECT_EQ(kNew, contents(link));
  }
  EXPECT_EQ((std::vector<std::string>{"new.db", "real.db"}),
            testsupport::listDirectory(path("maps")));
}

TEST_F(Replacing, NothingChangesBeforeCommitOrWhenAbandoned) {
  testsupport::writeFile(path("map.db"), kOld);
  {
    FileReplacement replacement;
    ASSERT_TRUE(replacement.open(path("map.db")));
    std::fputs(kNew.c_str(), replacement.stream());
    std::fflush(replacement.stream());
    EXPECT_EQ(kOld, contents("map.db"));
    EXPECT_EQ(2u, dir_.listing().size()) << "no temporary file beside it";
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

// Only the superuser can make files of other owners, so these run only as
// the superuser: the owner kept by rename, and the fall back to writing in
// place for a user who may write the file and its directory but cannot
// give a new file the file's owner.
TEST_F(Replacing, OwnerGroupAndModeAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  testsupport::writeFile(path("map.db"), kOld);
  ASSERT_EQ(0, chown(path("map.db").c_str(), 12345, 23456));
  ASSERT_EQ(0, chmod(path("map.db").c_str(), 02640));
  bool byRename = false;
  ASSERT_TRUE(replace(path("map.db"), byRename));
  EXPECT_TRUE(byRename);
  EXPECT_EQ(12345u, status("map.db").st_uid);
  EXPECT_EQ(23456u, status("map.db").st_gid);
  EXPECT_EQ(02640u, status("map.db").st_mode & 07777);

  testsupport::writeFile(path("map.db"), kOld);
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
