#include "io/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Cleanup.h"
#include "io/FileNames.h"

namespace {

constexpr const char* kTemporaryPrefix = ".zarnook-db-";

// The mode a file created by the program gets: all read and write bits
// that the file-mode creation mask lets through.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Whether the file open at `fd` has exactly this owner, group and mode.
bool hasOwnerGroupMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  struct stat made;
  return fstat(fd, &made) == 0 && made.st_uid == owner &&
         made.st_gid == group && (made.st_mode & 07777) == mode;
}

// Copies the extended attribute `name` of the file open at `from` to the
// one open at `to`; one removed meanwhile is not copied.
bool copyAttribute(int from, int to, const char* name,
                   std::vector<char>& value) {
  for (;;) {
    ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0) return errno == ENODATA;
    value.resize(size_t(size) + 1);
    size = fgetxattr(from, name, value.data(), value.size());
    if (size >= 0)
      return fsetxattr(to, name, value.data(), size_t(size), 0) == 0;
    if (errno != ERANGE) return errno == ENODATA;  // grew meanwhile: again
  }
}

// Copies every extended attribute of the file open at `from` that this
// user can read, its access control list among them, to the file open at
// `to`. False when one cannot be read or set.
bool copyAttributes(int from, int to) {
  std::vector<char> names;
  ssize_t size = 0;
  for (;;) {
    size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them
    if (size == 0) return true;
    names.resize(size_t(size));
    size = flistxattr(from, names.data(), names.size());
    if (size >= 0) break;
    if (errno != ERANGE) return false;
  }
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + size;
       name += std::strlen(name) + 1)
    if (!copyAttribute(from, to, name, value)) return false;
  return true;
}

// Gives the new file at `fd` the old file's owner, group, mode and
// extended attributes (the old file is open at `oldFd`), or the mode of a
// newly created file when there is no old file. Setting an access control
// list sets the group bits of the mode to its mask, which the old mode
// already shows.
bool matchOldFile(int fd, int oldFd, const struct stat* old) {
  if (old == nullptr) return fchmod(fd, newFileMode()) == 0;
  const mode_t mode = old->st_mode & 07777;
  // The owner first: changing it may clear the set-id bits.
  return fchown(fd, old->st_uid, old->st_gid) == 0 && fchmod(fd, mode) == 0 &&
         copyAttributes(oldFd, fd) &&
         hasOwnerGroupMode(fd, old->st_uid, old->st_gid, mode);
}

// Makes a rename in `directory` last: best effort, as some file systems
// cannot sync a directory, and the rename itself has already succeeded.
void syncDirectory(Disk& disk, const std::string& directory) {
  const int fd = disk.open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  disk.sync(fd);
  close(fd);
}

// A name .zarnook-db-XXXXXX in `directory`, its last six characters drawn
// from the clock and the process, as mkstemp draws them.
std::string temporaryName(const std::string& directory, unsigned attempt) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long bits = (unsigned long long)(now.tv_nsec) ^
                            ((unsigned long long)(getpid()) << 30) ^
                            (attempt * 0x9E3779B97F4A7C15ull);
  std::string name = directory + "/" + kTemporaryPrefix;
  for (int i = 0; i < 6; ++i, bits /= 62) name += kLetters[bits % 62];
  return name;
}

// Gives the unnamed file open at `fd` the name `path`; fails with EEXIST
// when the name is taken.
bool linkUnnamed(Disk& disk, int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return disk.link(self.c_str(), path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames `from` to `to` unless `to` exists (failing with EEXIST); where
// the file system cannot rename so, by a second link and an unlink.
bool renameNotReplacing(Disk& disk, const std::string& from,
                        const std::string& to) {
  if (disk.rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (disk.link(from.c_str(), to.c_str(), 0) != 0) return false;
  disk.unlink(from.c_str());
  return true;
}

// A temporary file of this program (a regular file named
// .zarnook-db-XXXXXX) untouched for a day is left by a run that was
// killed outright: a run writes its new database in seconds.
bool isStaleTemporary(int directory, const char* name, time_t now) {
  constexpr time_t kDay = 24 * 60 * 60;
  struct stat status;
  return std::strncmp(name, kTemporaryPrefix, std::strlen(kTemporaryPrefix)) ==
             0 &&
         std::strlen(name) == std::strlen(kTemporaryPrefix) + 6 &&
         fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode) && status.st_mtime < now - kDay;
}

// Removes the stale temporary files in `directory`, where it can be read.
void removeStaleTemporaries(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(listing))
    if (isStaleTemporary(dirfd(listing), entry->d_name, now))
      unlinkat(dirfd(listing), entry->d_name, 0);
  closedir(listing);
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (stream_ != nullptr) std::fclose(stream_);
  abandonTemporary();
}

bool FileReplacement::open(const std::string& name, bool onlyNew) {
  target_ = resolvedPath(name);
  struct stat old;
  if (disk_.stat(target_.c_str(), &old) != 0) {
    // Only a name that is merely missing can be made.
    return errno == ENOENT && openTemporary(-1, nullptr);
  }
  if (onlyNew) {
    appeared_ = true;
    return false;
  }
  exists_ = true;
  // The old file must take writing, since it may be written in place.
  const int fd = disk_.open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool regular = S_ISREG(old.st_mode);
  if (regular && old.st_nlink == 1 && openTemporary(fd, &old)) {
    close(fd);
    return true;
  }
  return openInPlace(fd, regular);
}

bool FileReplacement::openTemporary(int oldFd, const struct stat* old) {
  removeStaleTemporaries(directoryOf(target_));
  const int fd = makeNewFile();
  if (fd < 0) return false;
  byRename_ = true;
  if (!matchOldFile(fd, oldFd, old)) {
    close(fd);
    abandonTemporary();
    byRename_ = false;
    return false;
  }
  stream_ = disk_.stream(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    abandonTemporary();
    byRename_ = false;
    return false;
  }
  fd_ = fd;
  return true;
}

// The new file, unnamed where the system can make one and name it later
// (through /proc); otherwise a temporary file registered for cleanup.
int FileReplacement::makeNewFile() {
  const std::string directory = directoryOf(target_);
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) == 0) {
    const int fd =
        disk_.open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
#endif
  std::string temporary = directory + "/" + kTemporaryPrefix + "XXXXXX";
  // A signal between making the file and registering it would leave it.
  const SignalsHeld held;
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) return -1;
  if (!SetCleanupFile(temporary.c_str())) {
    unlink(temporary.c_str());
    close(fd);
    return -1;
  }
  temporary_ = temporary;
  return fd;
}

bool FileReplacement::openInPlace(int fd, bool regular) {
  regular_ = regular;
  // "w" given to fdopen() does not empty the file; commit() cuts it.
  stream_ = disk_.stream(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileReplacement::commit() {
  if (stream_ == nullptr) return false;
  return byRename() ? commitByRename() : commitInPlace();
}

bool FileReplacement::commitByRename() {
  const bool written = flushed() && disk_.sync(fd_) == 0;
  // An unnamed file is named through a descriptor of its own.
  const int fd = temporary_.empty() ? dup(fd_) : -1;
  const bool closed = closeStream();
  bool placed = false;
  if (written && closed)
    placed = temporary_.empty() ? placeUnnamedFile(fd) : placeNewFile();
  if (fd >= 0) close(fd);
  if (!placed) return false;
  syncDirectory(disk_, directoryOf(target_));
  return true;
}

// A file that did not exist is only created. Another that exists is
// replaced by rename from a name the new file takes only for that moment.
bool FileReplacement::placeUnnamedFile(int fd) {
  if (fd < 0) return false;
  if (!exists_) {
    if (linkUnnamed(disk_, fd, target_)) return true;
    appeared_ = errno == EEXIST;
    return false;
  }
  const std::string directory = directoryOf(target_);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporaryName(directory, attempt);
    {
      const SignalsHeld held;
      if (!linkUnnamed(disk_, fd, temporary)) {
        if (errno == EEXIST) continue;
        return false;
      }
      if (!SetCleanupFile(temporary.c_str())) {
        disk_.unlink(temporary.c_str());
        return false;
      }
    }
    temporary_ = temporary;
    return placeNewFile();
  }
  return false;
}

bool FileReplacement::placeNewFile() {
  if (exists_ ? disk_.rename(temporary_.c_str(), target_.c_str(), 0) != 0
              : !renameNotReplacing(disk_, temporary_, target_)) {
    appeared_ = !exists_ && errno == EEXIST;
    return false;
  }
  temporary_.clear();
  SetCleanupFile(nullptr);
  return true;
}

bool FileReplacement::commitInPlace() {
  bool written = flushed();
  if (written && regular_) {
    const off_t length = ftello(stream_);
    written =
        length >= 0 && disk_.truncate(fd_, length) == 0 && disk_.sync(fd_) == 0;
  }
  const bool closed = closeStream();
  return written && closed;
}

// A write that failed before (a full disk) leaves the stream in error
// even when what is left of it flushes.
bool FileReplacement::flushed() {
  return std::fflush(stream_) == 0 && !std::ferror(stream_);
}

bool FileReplacement::closeStream() {
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  fd_ = -1;
  return closed;
}

void FileReplacement::abandonTemporary() {
  if (temporary_.empty()) return;
  disk_.unlink(temporary_.c_str());
  temporary_.clear();
  SetCleanupFile(nullptr);
}
