#include "io/DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/FileNames.h"

namespace {

// Whether `name` (links followed) still refers to the file open at `fd`.
bool refersTo(const std::string& name, int fd) {
  struct stat byName;
  struct stat opened;
  return stat(name.c_str(), &byName) == 0 && fstat(fd, &opened) == 0 &&
         byName.st_dev == opened.st_dev && byName.st_ino == opened.st_ino;
}

bool missing(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

DatabaseLock::~DatabaseLock() {
  if (stream_ != nullptr) std::fclose(stream_);
  release();
}

DatabaseLock::Outcome DatabaseLock::open(const std::string& name,
                                         Access access, void (*onWait)()) {
  onWait_ = onWait;
  for (;;) {
    // Not blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return Outcome::kCannotOpen;
    Outcome outcome = Outcome::kCannotOpen;
    const Step step = fd >= 0 ? openExisting(fd, name, access, outcome)
                              : lockMissing(name, access, outcome);
    if (step == Step::kDone) return outcome;
  }
}

DatabaseLock::Step DatabaseLock::openExisting(int fd, const std::string& name,
                                              Access access,
                                              Outcome& outcome) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    outcome = Outcome::kNotRegular;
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
  stream_ = lockFd_ < 0 ? nullptr : fdopen(fd, "rb");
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
// directory cannot be opened the run goes on unlocked: if the database can
// be created there at all, the write says so.
DatabaseLock::Step DatabaseLock::lockMissing(const std::string& name,
                                             Access access, Outcome& outcome) {
  outcome = Outcome::kMissing;
  if (access == Access::kRead) return Step::kDone;
  const std::string directory = directoryOf(resolvedPath(name));
  const int fd =
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Step::kDone;
  lockWaiting(fd, LOCK_EX);
  if (!missing(name)) {
    close(fd);  // created meanwhile: lock the database itself
    return Step::kAgain;
  }
  lockFd_ = fd;
  return Step::kDone;
}

// Where locks are not supported the run goes on without one.
void DatabaseLock::lockWaiting(int fd, int operation) {
  if (flock(fd, operation | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  if (!waited_ && onWait_ != nullptr) onWait_();
  waited_ = true;
  while (flock(fd, operation) != 0 && errno == EINTR) {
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
}
