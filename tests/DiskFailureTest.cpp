// What the database's replacement and its lock do when one call of the file
// system fails, seen in process through a disk that breaks that call: the
// old file stays as it was, no file is left beside it, and a lock that
// cannot be had is told while the database is still read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/DatabaseLock.h"
#include "io/Disk.h"
#include "io/FileReplacement.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// What a test breaks: the calls named in `broken`, and the room a stream
// has before a write fails as on a full disk.
struct Breakage {
  const char* what;
  const char* broken;
  size_t room;
};

// A disk whose calls named in `broken` fail with `error`, and whose streams
// take at most `room` bytes before a write fails as on a full disk.
class BrokenDisk : public Disk {
 public:
  BrokenDisk() = default;
  explicit BrokenDisk(const Breakage& breakage)
      : broken(breakage.broken), room(breakage.room) {}

  std::string broken;
  int error = EIO;
  size_t room = size_t(-1);

  int lock(int fd, int operation) override {
    return fails("lock") ? -1 : Disk::lock(fd, operation);
  }
  int sync(int fd) override { return fails("sync") ? -1 : Disk::sync(fd); }
  int truncate(int fd, off_t length) override {
    return fails("truncate") ? -1 : Disk::truncate(fd, length);
  }
  int rename(const char* from, const char* to, unsigned flags) override {
    return fails("rename") ? -1 : Disk::rename(from, to, flags);
  }
  int link(const char* from, const char* to, int flags) override {
    return fails("link") ? -1 : Disk::link(from, to, flags);
  }
  // A stream whose writes stop, as on a full disk, once `room` bytes are
  // written; closing it closes `fd`.
  std::FILE* stream(int fd, const char* mode) override {
    if (room == size_t(-1)) return Disk::stream(fd, mode);
    cookie_io_functions_t calls{};
    calls.write = [](void* self, const char* bytes, size_t size) -> ssize_t {
      return static_cast<Full*>(self)->write(bytes, size);
    };
    calls.close = [](void* self) -> int {
      Full* full = static_cast<Full*>(self);
      const int closed = close(full->fd);
      delete full;
      return closed;
    };
    return fopencookie(new Full{fd, room}, mode, calls);
  }

 private:
  struct Full {
    int fd;
    size_t room;
    ssize_t write(const char* bytes, size_t size) {
      if (size > room) {
        errno = ENOSPC;
        return -1;
      }
      room -= size;
      return ::write(fd, bytes, size);
    }
  };

  bool fails(const char* call) const {
    if (broken.find(call) == std::string::npos) return false;
    errno = error;
    return true;
  }
};

const std::string kOld = "the old database, as it was";
const std::string kNew(64 * 1024, 'n');  // beyond the stream's buffer

// Each failing step of a replacement by rename: commit() fails and the old
// file is untouched, with nothing beside it.
TEST(DiskFailure, ReplacementThatFailsLeavesTheOldFileAlone) {
  const Breakage cases[] = {
      {"the new file cannot be synced", "sync", size_t(-1)},
      {"the new file cannot take the name", "rename link", size_t(-1)},
      {"the disk is full", "", 1000},
  };
  for (const Breakage& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = dir.file("map.db");
    testsupport::writeFile(name, kOld);
    BrokenDisk disk(c);
    {
      FileReplacement replacement(disk);
      ASSERT_TRUE(replacement.open(name));
      ASSERT_TRUE(replacement.byRename());
      std::fwrite(kNew.data(), 1, kNew.size(), replacement.stream());
      EXPECT_FALSE(replacement.commit());
      EXPECT_FALSE(replacement.appeared());
    }
    std::string bytes;
    ASSERT_TRUE(testsupport::readFile(name, bytes));
    EXPECT_EQ(kOld, bytes);
    EXPECT_EQ(std::vector<std::string>{"map.db"}, dir.listing());
  }
}

// A new database whose name cannot be linked is not made, and nothing is
// left in its directory.
TEST(DiskFailure, NewFileThatCannotBeNamedLeavesNothing) {
  TempDir dir;
  BrokenDisk disk;
  disk.broken = "link rename";
  {
    FileReplacement replacement(disk);
    ASSERT_TRUE(replacement.open(dir.file("new.db")));
    std::fputs("new", replacement.stream());
    EXPECT_FALSE(replacement.commit());
  }
  EXPECT_EQ(std::vector<std::string>{}, dir.listing());
}

// Written in place (a file with a second link), a file that cannot be cut
// or synced, or a disk that fills, fails the commit.
TEST(DiskFailure, InPlaceRewriteThatFailsIsTold) {
  const Breakage cases[] = {
      {"the file cannot be cut", "truncate", size_t(-1)},
      {"the file cannot be synced", "sync", size_t(-1)},
      {"the disk is full", "", 1000},
  };
  for (const Breakage& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = dir.file("map.db");
    testsupport::writeFile(name, kOld);
    ASSERT_EQ(0, ::link(name.c_str(), dir.file("other").c_str()));
    BrokenDisk disk(c);
    FileReplacement replacement(disk);
    ASSERT_TRUE(replacement.open(name));
    ASSERT_FALSE(replacement.byRename());
    std::fwrite(kNew.data(), 1, kNew.size(), replacement.stream());
    EXPECT_FALSE(replacement.commit());
  }
}

// A lock the file system refuses is noted with its reason; the database
// is still opened for reading, as the run goes on without the lock.
TEST(DiskFailure, LockThatFailsIsToldAndTheDatabaseStillRead) {
  for (DatabaseLock::Access access :
       {DatabaseLock::Access::kRead, DatabaseLock::Access::kRewrite}) {
    TempDir dir;
    const std::string name = dir.file("map.db");
    testsupport::writeFile(name, kOld);
    BrokenDisk disk;
    disk.broken = "lock";
    disk.error = ENOLCK;
    DatabaseLock lock(disk);
    ASSERT_EQ(DatabaseLock::Outcome::kOpened, lock.open(name, access, nullptr));
    EXPECT_EQ(ENOLCK, lock.lockFailure());
    std::FILE* in = lock.takeStream();
    ASSERT_NE(nullptr, in);
    char first[4] = {};
    EXPECT_EQ(3u, std::fread(first, 1, 3, in));
    EXPECT_STREQ("the", first);
    std::fclose(in);
  }
}

}  // namespace
