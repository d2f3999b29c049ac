// Helpers shared by the tests: temporary directories, whole-file reading and
// writing, running the built program as a child process, and showing bytes
// with their control characters visible.
#ifndef ZARNOOK_TESTS_TESTSUPPORT_H
#define ZARNOOK_TESTS_TESTSUPPORT_H

#include <string>
#include <vector>

namespace testsupport {

// The built zarnook binary.
std::string programPath();

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the directory, sorted.
  std::vector<std::string> listing() const;

 private:
  std::string path_;
};

bool readFile(const std::string& path, std::string& contents);
void writeFile(const std::string& path, const std::string& contents);

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the program in `directory` with `args`, standard input from
// /dev/null (not a terminal), and waits for it, killing it after
// `timeoutSeconds`.
RunResult runProgram(const std::string& directory,
                     const std::vector<std::string>& args,
                     int timeoutSeconds = 120);

// The bytes with backslash escapes for control characters and backslashes,
// so that a difference in a backspace or a blank shows in a test failure.
std::string visible(const std::string& bytes);

}  // namespace testsupport

#endif
