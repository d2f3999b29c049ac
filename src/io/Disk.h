// The file-system calls that the database's lock and its replacement make,
// behind one interface, so that a test can make any of them fail in
// process (a lock refused, a sync or a rename that fails, a full disk).
//
// Each operation is the system call of its name and reports as it does:
// -1 (or null) with errno set. The base class makes the real calls; a
// test derives from it and overrides only what it breaks. realDisk() is
// the one every caller uses unless it is given another.
#ifndef ZARNOOK_IO_DISK_H
#define ZARNOOK_IO_DISK_H

#include <sys/types.h>

#include <cstdio>

struct stat;

class Disk {
 public:
  virtual ~Disk() = default;

  virtual int open(const char* path, int flags, mode_t mode = 0);
  virtual int stat(const char* path, struct stat* status);
  virtual int fstat(int fd, struct stat* status);
  // flock(): `operation` is LOCK_SH or LOCK_EX, with LOCK_NB or not.
  virtual int lock(int fd, int operation);
  virtual int sync(int fd);
  virtual int truncate(int fd, off_t length);
  // renameat2() in the current directory; `flags` 0 or RENAME_NOREPLACE.
  virtual int rename(const char* from, const char* to, unsigned flags);
  // linkat() in the current directory; `flags` 0 or AT_SYMLINK_FOLLOW.
  virtual int link(const char* from, const char* to, int flags);
  virtual int unlink(const char* path);
  // A stream writing or reading the descriptor `fd`, as fdopen() gives;
  // closing it closes `fd`.
  virtual std::FILE* stream(int fd, const char* mode);
};

Disk& realDisk();

#endif
