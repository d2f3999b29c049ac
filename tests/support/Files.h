// Whole files and directory listings, for the tests and for the fuzz
// harness, which makes the files of each run it fuzzes.
#ifndef ZARNOOK_TESTS_FILES_H
#define ZARNOOK_TESTS_FILES_H

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Entry names in the directory at `path`, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string& path);

// The whole content of the file at `path`; false if it cannot be read.
bool readFile(const std::string& path, std::string& contents);

// Creates or empties the file at `path` and writes `contents`; false if it
// cannot.
bool writeFile(const std::string& path, const std::string& contents);

// An unnamed temporary file holding `bytes`, open for reading and writing
// at its start, closed when the object goes.
class TemporaryStream {
 public:
  explicit TemporaryStream(const std::string& bytes);
  ~TemporaryStream();
  TemporaryStream(const TemporaryStream&) = delete;
  TemporaryStream& operator=(const TemporaryStream&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

}  // namespace testsupport

#endif
