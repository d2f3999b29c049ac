// Replacing the whole content of a file, as careful editors do.
//
// open() chooses how, without creating or removing anything at the file's
// own path; the new content is written to stream(); commit() puts it in
// place. There are two ways:
//
//  - By rename, when a new file can be made in the file's directory, the
//    file (if it exists) is a regular file with a single link, and the new
//    file can be given its owner, group and mode. The content goes to a
//    temporary file .zarnook-db-XXXXXX beside it, which is flushed, synced
//    and renamed over the old file; the directory is then synced. Until the
//    rename the old file is untouched: a failure, an abnormal end or an
//    ending signal leaves it as it was, and the temporary file (registered
//    with SetCleanupFile) is removed.
//  - In place, otherwise: the old file is opened for writing without being
//    emptied, the new content written over it from the start, the file cut
//    to the new length, flushed and synced. Its other links, its owner,
//    group and mode are kept; a failure part way leaves it partly
//    rewritten. A file that is not a regular file is written in place and
//    neither cut nor synced.
//
// The file replaced is the one the name finally refers to: a symbolic link
// is followed, even when it dangles (its target is then created), and the
// link itself stays. A new file gets the mode a newly created file gets.
#ifndef ZARNOOK_IO_FILEREPLACEMENT_H
#define ZARNOOK_IO_FILEREPLACEMENT_H

#include <cstdio>
#include <string>

struct stat;

class FileReplacement {
 public:
  FileReplacement() = default;
  // An uncommitted replacement is abandoned: the temporary file is removed
  // (a file being rewritten in place keeps what was written).
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares to replace the file `name`. False, with nothing changed, when
  // neither way can work: an existing file that cannot be opened for
  // writing, or a missing one that cannot be made (a name too long, a
  // directory that is missing or may not be written).
  bool open(const std::string& name);

  // Where the new content goes, from a successful open() until commit().
  std::FILE* stream() const { return stream_; }

  // Whether open() chose the replacement by rename.
  bool byRename() const { return !temporary_.empty(); }

  // Puts the content written to stream() in place; false if any step
  // failed (by rename, the old file is then as it was).
  bool commit();

 private:
  bool openTemporary(const struct stat* old);
  bool openInPlace(int fd, bool regular);
  bool commitByRename();
  bool commitInPlace();
  void abandonTemporary();

  std::string target_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool regular_ = true;
};

#endif
