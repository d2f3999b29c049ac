// Replacing the whole content of a file, as careful editors do.
//
// open() chooses how, without creating or removing anything at the file's
// own path; the new content is written to stream(); commit() puts it in
// place. There are two ways:
//
//  - By rename, when a new file can be made in the file's directory, the
//    file (if it exists) is a regular file with a single link, and the new
//    file can be given its owner, group, mode, access control list and
//    other extended attributes (those the user can read). The content goes
//    to a new file beside it, which is flushed and synced, then given the
//    file's name; the directory is then synced. Where the system offers it
//    the new file has no name while it is written (O_TMPFILE), so that not
//    even a run killed outright leaves it behind; elsewhere it is a
//    temporary file .zarnook-db-XXXXXX. Until the new file takes the name
//    the old file is untouched: a failure, an abnormal end or an ending
//    signal leaves it as it was, and no new file is left (a temporary file
//    is registered with SetCleanupFile).
//  - In place, otherwise: the old file is opened for writing without being
//    emptied, the new content written over it from the start, the file cut
//    to the new length, flushed and synced. Its other links, its owner,
//    group, mode and attributes are kept; a failure part way leaves it
//    partly rewritten. A file that is not a regular file is written in
//    place and neither cut nor synced.
//
// A file that did not exist at open(), or that the caller says must be
// new, is only created: if another file has taken its name meanwhile,
// open() or commit() fails, appeared() says so, and that file is left as
// it is.
//
// The file replaced is the one the name finally refers to: a symbolic link
// is followed, even when it dangles (its target is then created), and the
// link itself stays. A new file gets the mode a newly created file gets.
#ifndef ZARNOOK_IO_FILEREPLACEMENT_H
#define ZARNOOK_IO_FILEREPLACEMENT_H

#include <cstdio>
#include <string>

#include "io/Disk.h"

struct stat;

class FileReplacement {
 public:
  // Works through `disk`: the real one unless a test gives another.
  explicit FileReplacement(Disk& disk = realDisk()) : disk_(disk) {}
  // An uncommitted replacement is abandoned: the temporary file is removed
  // (a file being rewritten in place keeps what was written).
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares to replace the file `name`. False, with nothing changed, when
  // neither way can work: an existing file that cannot be opened for
  // writing, or a missing one that cannot be made (a name too long, a
  // directory that is missing or may not be written). With `onlyNew`, a
  // file that exists already is not replaced (see appeared()).
  bool open(const std::string& name, bool onlyNew = false);

  // Where the new content goes, from a successful open() until commit().
  std::FILE* stream() const { return stream_; }

  // Whether open() chose the replacement by rename.
  bool byRename() const { return byRename_; }

  // Puts the content written to stream() in place; false if any step
  // failed, a write to stream() included (by rename, the old file is then
  // as it was).
  bool commit();

  // After a failed open() or commit(): whether it failed because a file
  // that was to be new has appeared at the name.
  bool appeared() const { return appeared_; }

 private:
  bool openTemporary(int oldFd, const struct stat* old);
  int makeNewFile();
  bool openInPlace(int fd, bool regular);
  bool commitByRename();
  bool placeNewFile();
  bool placeUnnamedFile(int fd);
  bool commitInPlace();
  void abandonTemporary();
  bool flushed();
  bool closeStream();

  Disk& disk_;
  std::string target_;
  std::string temporary_;  // the new file's name, until it is in place
  std::FILE* stream_ = nullptr;
  int fd_ = -1;  // the stream's descriptor
  bool regular_ = true;
  bool byRename_ = false;
  bool exists_ = false;    // the file existed at open()
  bool appeared_ = false;
};

#endif
