// Opening the binary sector database so that runs sharing it take turns.
//
// A run that will rewrite the database holds an exclusive lock on it from
// before it reads it until the new map is in place; a run that only reads
// it (as its database or as its second database) holds a shared lock while
// it reads. The locks are advisory locks on the database file itself
// (flock), so no lock file is made, and they go with the process however
// it ends. A run that finds the database locked tells so once, through the
// caller's notice, and waits for its turn. A database that is rewritten is
// opened for writing where it may be, since some file systems grant an
// exclusive lock only on such a file.
//
// Another run may replace the database (by rename) while this one waits:
// the lock won is then on a file the name no longer refers to, so the name
// is opened and locked again. A database that does not exist yet is locked
// through its directory by a run that will create it, so that two runs
// creating it take turns as well; once that lock is won the name is looked
// at again. Where the directory cannot be opened, the run creates the
// database only if no other run has meanwhile (see FileReplacement).
//
// A run that holds two locks (its database and its second database) takes
// them in the order of the files' device and inode numbers, so that two
// runs naming the same two files the other way round cannot wait for each
// other forever; a file named twice is locked once.
#ifndef ZARNOOK_IO_DATABASELOCK_H
#define ZARNOOK_IO_DATABASELOCK_H

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "io/Disk.h"

// A file's identity, the order in which locks are taken.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const FileId& other) const {
    return device != other.device ? device < other.device
                                  : inode < other.inode;
  }
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

class DatabaseLock {
 public:
  enum class Access { kRead, kRewrite };
  enum class Outcome {
    kOpened,      // the database exists and is open for reading, locked
    kMissing,     // no such file: a new database
    kNotRegular,  // it exists but is not a regular file (a FIFO, a device)
    kCannotOpen,  // it exists, or may, but cannot be opened for reading
    kOutOfTurn,   // its lock comes before the one held: nothing is taken
  };

  // Works through `disk`: the real one unless a test gives another.
  explicit DatabaseLock(Disk& disk = realDisk()) : disk_(disk) {}
  // Releases the lock and closes a stream not taken.
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  // Opens the database `name` (links followed) and locks it for `access`,
  // waiting for other runs as needed; `onWait` is called before the first
  // wait. Only a name that does not exist is kMissing, a dangling link
  // included. Nothing is created or written. With `after`, a file whose
  // lock does not come after that one is left alone (kOutOfTurn).
  Outcome open(const std::string& name, Access access, void (*onWait)(),
               const FileId* after = nullptr);

  // After kOpened: the database, open for reading at its start. The caller
  // closes it; the lock stays until release() and the stream's close.
  std::FILE* takeStream();

  // The file locked: the database, or the directory of a missing one.
  bool locked() const { return lockFd_ >= 0; }
  FileId lockedId() const { return lockedId_; }

  // The reason (an errno value) why the last open() could not lock the
  // file though it could open it; 0 when it locked it or needed no lock.
  // The run then goes on without the lock.
  int lockFailure() const { return lockFailure_; }

  // Lets other runs have the database (once the stream taken is closed).
  void release();

 private:
  enum class Step { kDone, kAgain };
  Step openExisting(int fd, const std::string& name, Access access,
                    const FileId* after, Outcome& outcome);
  Step lockMissing(const std::string& name, Access access, const FileId* after,
                   Outcome& outcome);
  void lockWaiting(int fd, int operation);

  Disk& disk_;
  int lockFd_ = -1;
  FileId lockedId_;
  int lockFailure_ = 0;
  std::FILE* stream_ = nullptr;
  void (*onWait_)() = nullptr;
  bool waited_ = false;
};

// The two databases of a run, each opened under its lock as DatabaseLock
// does, the locks taken in turn. `second` is opened for reading only; a
// second database that is not a regular file (a FIFO) is opened without a
// lock and without waiting at opening, and one named by the same file as
// the database is read under the database's lock.
class DatabasePair {
 public:
  struct Outcomes {
    DatabaseLock::Outcome database = DatabaseLock::Outcome::kMissing;
    DatabaseLock::Outcome second = DatabaseLock::Outcome::kMissing;
  };

  explicit DatabasePair(Disk& disk = realDisk())
      : database_(disk), second_(disk) {}
  ~DatabasePair();
  DatabasePair(const DatabasePair&) = delete;
  DatabasePair& operator=(const DatabasePair&) = delete;

  // Either name may be empty: that database is not opened (kMissing).
  // Whatever the pair held before is let go first.
  Outcomes open(const std::string& database, DatabaseLock::Access access,
                const std::string& second, void (*onWait)());

  DatabaseLock& database() { return database_; }
  // After a kOpened second database: its stream, taken by the caller.
  std::FILE* takeSecondStream();
  int secondLockFailure() const { return second_.lockFailure(); }

  // Lets other runs have both databases (closing streams not taken).
  void release();

 private:
  DatabaseLock::Outcome openSecond(const std::string& name, void (*onWait)(),
                                   const FileId* after);
  DatabaseLock::Outcome openSecondUnderHeldLock(const std::string& name,
                                                const FileId& held);

  DatabaseLock database_;
  DatabaseLock second_;
  std::FILE* secondStream_ = nullptr;
};

// For a companion: the database `name` open for reading under a shared
// lock, waiting for a run that rewrites it, the lock held until the stream
// is closed. Not a regular file: opened as it is, unlocked. Null with errno
// set when it cannot be opened.
std::FILE* openDatabaseForReading(const std::string& name);

#endif
