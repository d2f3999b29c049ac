#include "io/DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/FileNames.h"

namespace {

FileId idOf(const struct stat& status) {
  FileId id;
  id.device = status.st_dev;
  id.inode = status.st_ino;
  return id;
}

// Whether `name` (links followed) still refers to the file open at `fd`.
bool refersTo(const std::string& name, int fd) {
  struct stat byName;
  struct stat opened;
  return stat(name.c_str(), &byName) == 0 && fstat(fd, &opened) == 0 &&
         idOf(byName) == idOf(opened);
}

bool missing(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) != 0 && errno == ENOENT;
}

// Not blocking, so that opening a FIFO does not wait for a writer. A
// database to rewrite is opened for writing where the user may write it.
int openNotBlocking(Disk& disk, const std::string& name,
                    DatabaseLock::Access access) {
  const int flags = O_NONBLOCK | O_CLOEXEC;
  if (access == DatabaseLock::Access::kRewrite) {
    const int fd = disk.open(name.c_str(), O_RDWR | flags);
    if (fd >= 0 || errno == ENOENT) return fd;
  }
  return disk.open(name.c_str(), O_RDONLY | flags);
}

// Whether `name` exists and is not a regular file (a FIFO): such a file
// is opened as any input is, waiting for its writer, and not locked.
// Opening it to lock it would take its one reading away from the run.
bool notRegular(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

}  // namespace

DatabaseLock::~DatabaseLock() {
  if (stream_ != nullptr) std::fclose(stream_);
  release();
}

DatabaseLock::Outcome DatabaseLock::open(const std::string& name,
                                         Access access, void (*onWait)(),
                                         const FileId* after) {
  onWait_ = onWait;
  for (;;) {
    lockFailure_ = 0;
    const int fd = openNotBlocking(disk_, name, access);
    if (fd < 0 && errno != ENOENT) return Outcome::kCannotOpen;
    Outcome outcome = Outcome::kCannotOpen;
    const Step step = fd >= 0 ? openExisting(fd, name, access, after, outcome)
                              : lockMissing(name, access, after, outcome);
    if (step == Step::kDone) return outcome;
  }
}

DatabaseLock::Step DatabaseLock::openExisting(int fd, const std::string& name,
                                              Access access,
                                              const FileId* after,
                                              Outcome& outcome) {
  struct stat status;
  if (disk_.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    outcome = Outcome::kNotRegular;
    return Step::kDone;
  }
  if (after != nullptr && !(*after < idOf(status))) {
    close(fd);
    outcome = Outcome::kOutOfTurn;
    return Step::kDone;
  }
  lockWaiting(fd, access == Access::kRewrite ? LOCK_EX : LOCK_SH);
  if (!refersTo(name, fd)) {
    close(fd);  // replaced meanwhile; closing lets the lock go
    return Step::kAgain;
  }
  // The stream and the lock share one open file, so closing the stream
  // keeps the lock. Not blocking makes no difference to a regular file.
  lockFd_ = dup(fd);
  lockedId_ = idOf(status);
  stream_ = lockFd_ < 0 ? nullptr : disk_.stream(fd, "rb");
  if (stream_ == nullptr) {
    close(fd);
    release();
    outcome = Outcome::kCannotOpen;
    return Step::kDone;
  }
  outcome = Outcome::kOpened;
  return Step::kDone;
}

// Only a run that will create the database locks its directory. Where the
// directory cannot be opened the run goes on without that lock: the new
// database is then put in place only where none has appeared meanwhile.
DatabaseLock::Step DatabaseLock::lockMissing(const std::string& name,
                                             Access access,
                                             const FileId* after,
                                             Outcome& outcome) {
  outcome = Outcome::kMissing;
  if (access == Access::kRead) return Step::kDone;
  const std::string directory = directoryOf(resolvedPath(name));
  const int fd =
      disk_.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Step::kDone;
  struct stat status;
  if (fstat(fd, &status) == 0 && after != nullptr &&
      !(*after < idOf(status))) {
    close(fd);
    outcome = Outcome::kOutOfTurn;
    return Step::kDone;
  }
  lockWaiting(fd, LOCK_EX);
  if (!missing(name)) {
    close(fd);  // created meanwhile: lock the database itself
    return Step::kAgain;
  }
  lockFd_ = fd;
  lockedId_ = idOf(status);
  return Step::kDone;
}

// A lock that cannot be had for another reason than another run's
// (a file system without locks, or one that refuses this kind) is noted
// in lockFailure_, and the run goes on without it.
void DatabaseLock::lockWaiting(int fd, int operation) {
  if (disk_.lock(fd, operation | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK) {
    lockFailure_ = errno;
    return;
  }
  if (!waited_ && onWait_ != nullptr) onWait_();
  waited_ = true;
  while (disk_.lock(fd, operation) != 0) {
    if (errno != EINTR) {
      lockFailure_ = errno;
      return;
    }
  }
}

std::FILE* DatabaseLock::takeStream() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  return stream;
}

void DatabaseLock::release() {
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
  lockFailure_ = 0;
}

// Each lock is waited for while holding only locks that come before it:
// the database is locked first, and the second database after it; when the
// second one's lock comes first, both are taken again the other way round.
// A file replaced meanwhile can change the order, so this repeats until
// both are held in turn.
DatabasePair::Outcomes DatabasePair::open(const std::string& database,
                                          DatabaseLock::Access access,
                                          const std::string& second,
                                          void (*onWait)()) {
  Outcomes outcomes;
  if (database.empty()) {
    if (!second.empty()) outcomes.second = openSecond(second, onWait, nullptr);
    return outcomes;
  }
  for (bool databaseFirst = true;; databaseFirst = !databaseFirst) {
    release();
    if (databaseFirst) {
      outcomes.database = database_.open(database, access, onWait);
      if (second.empty()) return outcomes;
      const bool held = database_.locked() && database_.lockFailure() == 0;
      const FileId databaseId = database_.lockedId();
      outcomes.second =
          openSecond(second, onWait, held ? &databaseId : nullptr);
      if (outcomes.second != DatabaseLock::Outcome::kOutOfTurn) break;
    } else {
      outcomes.second = openSecond(second, onWait, nullptr);
      const bool held = second_.locked() && second_.lockFailure() == 0;
      const FileId secondId = second_.lockedId();
      outcomes.database = database_.open(database, access, onWait,
                                         held ? &secondId : nullptr);
      if (outcomes.database != DatabaseLock::Outcome::kOutOfTurn) break;
    }
  }
  return outcomes;
}

DatabaseLock::Outcome DatabasePair::openSecond(const std::string& name,
                                               void (*onWait)(),
                                               const FileId* after) {
  if (notRegular(name)) {
    secondStream_ = std::fopen(name.c_str(), "rb");
    return secondStream_ != nullptr ? DatabaseLock::Outcome::kOpened
                                    : DatabaseLock::Outcome::kCannotOpen;
  }
  struct stat status;
  if (after != nullptr && stat(name.c_str(), &status) == 0 &&
      idOf(status) == *after)
    return openSecondUnderHeldLock(name, *after);
  const DatabaseLock::Outcome outcome =
      second_.open(name, DatabaseLock::Access::kRead, onWait, after);
  if (outcome == DatabaseLock::Outcome::kOpened)
    secondStream_ = second_.takeStream();
  return outcome;
}

// The second database is the database: read through a file of its own
// under the lock the run already holds on it.
DatabaseLock::Outcome DatabasePair::openSecondUnderHeldLock(
    const std::string& name, const FileId& held) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DatabaseLock::Outcome::kCannotOpen;
  struct stat status;
  if (fstat(fd, &status) != 0 || !(idOf(status) == held)) {
    close(fd);  // replaced meanwhile: taken again in turn
    return DatabaseLock::Outcome::kOutOfTurn;
  }
  secondStream_ = fdopen(fd, "rb");
  if (secondStream_ != nullptr) return DatabaseLock::Outcome::kOpened;
  close(fd);
  return DatabaseLock::Outcome::kCannotOpen;
}

std::FILE* DatabasePair::takeSecondStream() {
  std::FILE* stream = secondStream_;
  secondStream_ = nullptr;
  return stream;
}

void DatabasePair::release() {
  if (std::FILE* stream = database_.takeStream()) std::fclose(stream);
  if (secondStream_ != nullptr) std::fclose(secondStream_);
  secondStream_ = nullptr;
  database_.release();
  second_.release();
}

DatabasePair::~DatabasePair() {
  if (secondStream_ != nullptr) std::fclose(secondStream_);
}

std::FILE* openDatabaseForReading(const std::string& name) {
  if (notRegular(name)) return std::fopen(name.c_str(), "rb");
  DatabaseLock lock;
  switch (lock.open(name, DatabaseLock::Access::kRead, nullptr)) {
    case DatabaseLock::Outcome::kOpened:
      return lock.takeStream();  // the stream keeps the lock
    case DatabaseLock::Outcome::kMissing:
      errno = ENOENT;
      return nullptr;
    default:
      return nullptr;  // errno says why
  }
}
