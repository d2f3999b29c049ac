// Whether two names are one file: by device and inode where both exist, by
// resolved path where one does not, with symbolic links followed even when
// they dangle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/FileNames.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// A directory holding the file x, a file y, a directory sub, and links:
// hard -> x (hard link), soft -> x, dangling -> sub/../new.db,
// chain -> sub/next, sub/next -> ../new.db.
class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(path("x"), "x");
    testsupport::writeFile(path("y"), "y");
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0700));
    ASSERT_EQ(0, link(path("x").c_str(), path("hard").c_str()));
    ASSERT_EQ(0, symlink("x", path("soft").c_str()));
    ASSERT_EQ(0, symlink("sub/../new.db", path("dangling").c_str()));
    ASSERT_EQ(0, symlink("sub/next", path("chain").c_str()));
    ASSERT_EQ(0, symlink("../new.db", path("sub/next").c_str()));
  }

  std::string path(const std::string& name) const { return dir_.file(name); }

  TempDir dir_;
};

TEST_F(FileNames, SameFileByAnyName) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"x", "x", true},
      {"x", "./x", true},
      {"x", "sub/../x", true},
      {"x", "hard", true},
      {"x", "soft", true},
      {"hard", "soft", true},
      {"x", "y", false},
      {"new.db", "new.db", true},  // missing, compared by path
      {"new.db", "sub/../new.db", true},
      {"new.db", "dangling", true},
      {"new.db", "chain", true},
      {"new.db", "other.db", false},
      {"new.db", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(c.same, sameFile(path(c.a), path(c.b)));
  }
}

TEST_F(FileNames, ResolvedPathFollowsDanglingLinks) {
  char* real = realpath(dir_.path().c_str(), nullptr);
  ASSERT_NE(nullptr, real);
  const std::string base = real;
  std::free(real);
  EXPECT_EQ(base + "/x", resolvedPath(path("soft")));
  EXPECT_EQ(base + "/new.db", resolvedPath(path("dangling")));
  EXPECT_EQ(base + "/new.db", resolvedPath(path("chain")));
  EXPECT_EQ(base + "/sub/none", resolvedPath(path("sub/none")));
  EXPECT_EQ("missing/none", resolvedPath("missing/none"));
}

TEST(DirectoryOf, NameWithAndWithoutDirectory) {
  EXPECT_EQ(".", directoryOf("map.db"));
  EXPECT_EQ("/", directoryOf("/map.db"));
  EXPECT_EQ("maps", directoryOf("maps/map.db"));
  EXPECT_EQ("/a/b", directoryOf("/a/b/map.db"));
}

}  // namespace
