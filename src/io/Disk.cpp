/*
 * Each Disk method passes its arguments straight to the matching system or C library call and
 * returns that call's result, with errno left as the call set it; realDisk() hands every caller
 * one shared instance.
 */
#include "io/Disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int Disk::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int Disk::stat(const char* path, struct stat* status) {
  return ::stat(path, status);
}

int Disk::fstat(int fd, struct stat* status) { return ::fstat(fd, status); }

int Disk::lock(int fd, int operation) { return flock(fd, operation); }

int Disk::sync(int fd) { return fsync(fd); }

int Disk::truncate(int fd, off_t length) { return ftruncate(fd, length); }

// With flags 0 the plain std::rename does the work; any flag goes to renameat2.
int Disk::rename(const char* from, const char* to, unsigned flags) {
  if (flags == 0) return std::rename(from, to);
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int Disk::link(const char* from, const char* to, int flags) {
  return linkat(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int Disk::unlink(const char* path) { return ::unlink(path); }

std::FILE* Disk::stream(int fd, const char* mode) { return fdopen(fd, mode); }

// A function-local static, made on the first call and returned every time after.
Disk& realDisk() {
  static Disk disk;
  return disk;
}
