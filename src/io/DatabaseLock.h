// Opening the binary sector database so that runs sharing it take turns.
//
// A run that will rewrite the database holds an exclusive lock on it from
// before it reads it until the new map is in place; a run that only reads
// it holds a shared lock while it reads. The locks are advisory locks on
// the database file itself (flock), so no lock file is made, and they go
// with the process however it ends. A run that finds the database locked
// tells so once, through the caller's notice, and waits for its turn.
//
// Another run may replace the database (by rename) while this one waits:
// the lock won is then on a file the name no longer refers to, so the name
// is opened and locked again. A database that does not exist yet is locked
// through its directory by a run that will create it, so that two runs
// creating it take turns as well; once that lock is won the name is looked
// at again.
#ifndef ZARNOOK_IO_DATABASELOCK_H
#define ZARNOOK_IO_DATABASELOCK_H

#include <cstdio>
#include <string>

class DatabaseLock {
 public:
  enum class Access { kRead, kRewrite };
  enum class Outcome {
    kOpened,      // the database exists and is open for reading, locked
    kMissing,     // no such file: a new database
    kNotRegular,  // it exists but is not a regular file (a FIFO, a device)
    kCannotOpen,  // it exists, or may, but cannot be opened for reading
  };

  DatabaseLock() = default;
  // Releases the lock and closes a stream not taken.
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  // Opens the database `name` (links followed) and locks it for `access`,
  // waiting for other runs as needed; `onWait` is called before the first
  // wait. Only a name that does not exist is kMissing, a dangling link
  // included. Nothing is created or written.
  Outcome open(const std::string& name, Access access, void (*onWait)());

  // After kOpened: the database, open for reading at its start. The caller
  // closes it; the lock stays until release().
  std::FILE* takeStream();

  // Lets other runs have the database.
  void release();

 private:
  enum class Step { kDone, kAgain };
  Step openExisting(int fd, const std::string& name, Access access,
                    Outcome& outcome);
  Step lockMissing(const std::string& name, Access access, Outcome& outcome);
  void lockWaiting(int fd, int operation);

  int lockFd_ = -1;
  std::FILE* stream_ = nullptr;
  void (*onWait_)() = nullptr;
  bool waited_ = false;
};

#endif
