#include "io/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Cleanup.h"
#include "io/FileNames.h"

namespace {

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

// Gives the new file at `fd` the old file's owner, group and mode, or the
// mode of a newly created file when there is no old file.
bool matchOldFile(int fd, const struct stat* old) {
  if (old == nullptr) return fchmod(fd, newFileMode()) == 0;
  const mode_t mode = old->st_mode & 07777;
  // The owner first: changing it may clear the set-id bits.
  return fchown(fd, old->st_uid, old->st_gid) == 0 && fchmod(fd, mode) == 0 &&
         hasOwnerGroupMode(fd, old->st_uid, old->st_gid, mode);
}

// Makes a rename in `directory` last: best effort, as some file systems
// cannot sync a directory, and the rename itself has already succeeded.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (stream_ != nullptr) std::fclose(stream_);
  abandonTemporary();
}

bool FileReplacement::open(const std::string& name) {
  target_ = resolvedPath(name);
  struct stat old;
  if (stat(target_.c_str(), &old) != 0) {
    // Only a name that is merely missing can be made.
    return errno == ENOENT && openTemporary(nullptr);
  }
  // The old file must take writing, since it may be written in place.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool regular = S_ISREG(old.st_mode);
  if (regular && old.st_nlink == 1 && openTemporary(&old)) {
    close(fd);
    return true;
  }
  return openInPlace(fd, regular);
}

bool FileReplacement::openTemporary(const struct stat* old) {
  std::string temporary = directoryOf(target_) + "/.zarnook-db-XXXXXX";
  int fd = -1;
  {
    // A signal between making the file and registering it would leave it.
    const SignalsHeld held;
    fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    if (!SetCleanupFile(temporary.c_str())) {
      unlink(temporary.c_str());
      close(fd);
      return false;
    }
  }
  temporary_ = temporary;
  if (!matchOldFile(fd, old)) {
    close(fd);
    abandonTemporary();
    return false;
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    abandonTemporary();
    return false;
  }
  return true;
}

bool FileReplacement::openInPlace(int fd, bool regular) {
  regular_ = regular;
  // "w" given to fdopen() does not empty the file; commit() cuts it.
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) close(fd);
  return stream_ != nullptr;
}

bool FileReplacement::commit() {
  if (stream_ == nullptr) return false;
  return byRename() ? commitByRename() : commitInPlace();
}

bool FileReplacement::commitByRename() {
  const bool written = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed ||
      std::rename(temporary_.c_str(), target_.c_str()) != 0)
    return false;
  temporary_.clear();
  SetCleanupFile(nullptr);
  syncDirectory(directoryOf(target_));
  return true;
}

bool FileReplacement::commitInPlace() {
  bool written = std::fflush(stream_) == 0;
  if (written && regular_) {
    const off_t length = ftello(stream_);
    const int fd = fileno(stream_);
    written = length >= 0 && ftruncate(fd, length) == 0 && fsync(fd) == 0;
  }
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return written && closed;
}

void FileReplacement::abandonTemporary() {
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  temporary_.clear();
  SetCleanupFile(nullptr);
}
