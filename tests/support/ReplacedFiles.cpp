#include "ReplacedFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

struct stat statusOf(const TempDir& dir, const std::string& name) {
  struct stat s {};
  lstat(dir.file(name).c_str(), &s);
  return s;
}

std::string contentsOf(const TempDir& dir, const std::string& name) {
  std::string bytes = "(missing)";
  readFile(dir.file(name), bytes);
  return bytes;
}

// The new content is in place and no temporary file is left beside it.
void expectReplaced(const TempDir& dir, const std::string& name,
                    const std::string& fresh) {
  EXPECT_TRUE(contentsOf(dir, name) == fresh) << "not the new content";
  for (const std::string& entry : dir.listing())
    EXPECT_NE(0u, entry.rfind(".zarnook-db-", 0)) << entry << " left behind";
}

bool makePlain(const TempDir& dir, const std::string& name,
               const std::string& old) {
  writeFile(dir.file(name), old);
  return chmod(dir.file(name).c_str(), 0604) == 0;
}

void checkPlain(const TempDir& dir, const std::string& name,
                const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_EQ(0604u, statusOf(dir, name).st_mode & 07777);
  EXPECT_EQ(1u, statusOf(dir, name).st_nlink);
}

// The usual mode of a new file is 0666 less the umask, which the tests
// that use this kind set to 022.
bool makeNothing(const TempDir&, const std::string&, const std::string&) {
  return true;
}

void checkNew(const TempDir& dir, const std::string& name,
              const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_EQ(0644u, statusOf(dir, name).st_mode & 07777);
}

bool makeHardLinked(const TempDir& dir, const std::string& name,
                    const std::string& old) {
  writeFile(dir.file(name), old);
  return link(dir.file(name).c_str(), dir.file("copy.db").c_str()) == 0;
}

// Written over the old content and cut to the new length, so the second
// link sees it too.
void checkHardLinked(const TempDir& dir, const std::string& name,
                     const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_TRUE(contentsOf(dir, "copy.db") == fresh) << "the second link is stale";
  EXPECT_EQ(statusOf(dir, "copy.db").st_ino, statusOf(dir, name).st_ino);
  EXPECT_EQ(2u, statusOf(dir, name).st_nlink);
}

bool makeLinkTo(const TempDir& dir, const std::string& name,
                const std::string& old) {
  if (mkdir(dir.file("maps").c_str(), 0700) != 0) return false;
  writeFile(dir.file("maps/real.db"), old);
  return symlink("maps/real.db", dir.file(name).c_str()) == 0;
}

void checkLinkTo(const TempDir& dir, const std::string& name,
                 const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_TRUE(S_ISLNK(statusOf(dir, name).st_mode));
  EXPECT_EQ(std::vector<std::string>{"real.db"},
            listDirectory(dir.file("maps")));
}

bool makeDanglingLink(const TempDir& dir, const std::string& name,
                      const std::string&) {
  if (mkdir(dir.file("maps").c_str(), 0700) != 0) return false;
  return symlink("maps/new.db", dir.file(name).c_str()) == 0;
}

void checkDanglingLink(const TempDir& dir, const std::string& name,
                       const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_TRUE(S_ISLNK(statusOf(dir, name).st_mode));
  EXPECT_EQ(std::vector<std::string>{"new.db"},
            listDirectory(dir.file("maps")));
}

// Only the superuser can give a file another owner.
bool makeOwned(const TempDir& dir, const std::string& name,
               const std::string& old) {
  if (geteuid() != 0) return false;
  writeFile(dir.file(name), old);
  return chown(dir.file(name).c_str(), 12345, 23456) == 0 &&
         chmod(dir.file(name).c_str(), 02640) == 0;
}

void checkOwned(const TempDir& dir, const std::string& name,
                const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  EXPECT_EQ(12345u, statusOf(dir, name).st_uid);
  EXPECT_EQ(23456u, statusOf(dir, name).st_gid);
  EXPECT_EQ(02640u, statusOf(dir, name).st_mode & 07777);
}

// The access control list and attribute of the file "acl.db": only the
// owner and the user nobody may read and write it.
const char kAcl[] = "u::rw,u:nobody:rw,g::---,m::rw,o::---";
const char kNote[] = "kept with the map";

// The raw access control list of `path`, or "" without one.
std::string aclOf(const std::string& path) {
  char value[1024];
  const ssize_t size =
      getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return size < 0 ? "" : std::string(value, size_t(size));
}

std::string noteOf(const std::string& path) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), "user.note", value, sizeof value);
  return size < 0 ? "" : std::string(value, size_t(size));
}

// Whether kNobody may open `path` for reading and writing (tried in a
// child that becomes that user).
bool nobodyMayWrite(const std::string& path) {
  const pid_t child = fork();
  if (child == 0)
    _exit(becomeNobody() && open(path.c_str(), O_RDWR) >= 0 ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Where the file system takes neither, the kind cannot be made.
bool giveAclAndNote(const std::string& path) {
  const int status =
      std::system(("setfacl -m '" + std::string(kAcl) + "' '" + path +
                   "' 2>/dev/null").c_str());
  return status == 0 && setxattr(path.c_str(), "user.note", kNote,
                                 sizeof kNote - 1, 0) == 0;
}

bool makeWithAcl(const TempDir& dir, const std::string& name,
                 const std::string& old) {
  writeFile(dir.file(name), old);
  return chmod(dir.file(name).c_str(), 0600) == 0 &&
         giveAclAndNote(dir.file(name));
}

// The access control list, the attribute and the mode they go with are
// kept, compared with those of a file given them alike.
void checkWithAcl(const TempDir& dir, const std::string& name,
                  const std::string& fresh) {
  expectReplaced(dir, name, fresh);
  TempDir other;
  writeFile(other.file("same"), "");
  ASSERT_EQ(0, chmod(other.file("same").c_str(), 0600));
  ASSERT_TRUE(giveAclAndNote(other.file("same")));
  EXPECT_NE("", aclOf(dir.file(name))) << "the access control list is lost";
  EXPECT_TRUE(aclOf(dir.file(name)) == aclOf(other.file("same")))
      << "the access control list differs";
  EXPECT_EQ(kNote, noteOf(dir.file(name)));
  EXPECT_EQ(0660u, statusOf(dir, name).st_mode & 07777);
  if (geteuid() == 0 && nobodyReaches(dir.file(name))) {
    EXPECT_TRUE(nobodyMayWrite(dir.file(name)))
        << "the user the list names is refused";
  }
}

}  // namespace

const ReplacedFile kReplacedFiles[7] = {
    {"a file with one link", true, true, makePlain, checkPlain},
    {"a file that does not exist yet", false, true, makeNothing, checkNew},
    {"a file with a second hard link", true, false, makeHardLinked,
     checkHardLinked},
    {"a symbolic link to a file", true, true, makeLinkTo, checkLinkTo},
    {"a dangling symbolic link", false, true, makeDanglingLink,
     checkDanglingLink},
    {"a file of another owner and group", true, true, makeOwned, checkOwned},
    {"a file with an access control list and an attribute", true, true,
     makeWithAcl, checkWithAcl},
};

void PrintTo(const ReplacedFile& kind, std::ostream* out) {
  *out << kind.name;
}

std::string testNameOf(const ReplacedFile& kind) {
  std::string name = kind.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace testsupport
