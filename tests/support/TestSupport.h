// Helpers shared by the tests: temporary directories, whole-file reading and
// writing, running the built program as a child process, waiting on pipes and
// processes, and showing bytes with their control characters visible.
#ifndef ZARNOOK_TESTS_TESTSUPPORT_H
#define ZARNOOK_TESTS_TESTSUPPORT_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Files.h"

struct termios;
class QVSectorArray;

// Defined when the tests, and the program with them, are built with
// AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define ZARNOOK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNOOK_TEST_ASAN 1
#endif
#endif

namespace testsupport {

// Random numbers that are the same on every machine for the same seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // 0 to n - 1; n must not be 0.
  uint64_t below(uint64_t n) { return next() % n; }

 private:
  uint64_t state_;
};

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
  // Names of the files in the directory, sorted: listDirectory(path()).
  std::vector<std::string> listing() const;

 private:
  std::string path_;
};

// The unprivileged user that tests run the program as when they need
// another user than the superuser, and its group.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;

// In a child: becomes kNobody; false if it cannot.
bool becomeNobody();

// Whether kNobody can reach `path`: may search every directory on the way
// to it (tried in a child that becomes that user, so only the superuser
// can tell).
bool nobodyReaches(const std::string& path);

// A copy of the built program in a fresh directory that every user may
// enter, for tests that run it as kNobody: the clone, and so the build
// directory, may lie where only its owner can go.
class ProgramCopy {
 public:
  ProgramCopy();
  const std::string& path() const { return path_; }
  // The directory the copy lies in.
  const std::string& directory() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string path_;
};

// The last line of `text` without its newline; a final newline starts none.
std::string lastLine(const std::string& text);

struct RunResult {
  std::string out;         // standard output
  std::string err;         // standard error
  int status = -1;         // exit status, or 128 + signal number
  long peakKilobytes = 0;  // the child's largest resident set
};

// Runs the program in `directory` with `args`, standard input from
// /dev/null (not a terminal), and waits for it, killing it after
// `timeoutSeconds`.
RunResult runProgram(const std::string& directory,
                     const std::vector<std::string>& args,
                     int timeoutSeconds = 120);

// The same for another program, given by its path.
RunResult runCommand(const std::string& directory, const std::string& program,
                     const std::vector<std::string>& args,
                     int timeoutSeconds = 120);

// Writes `text` `times` over into the file `path`: a large report made of
// a small one.
void writeRepeated(const std::string& path, const std::string& text,
                   int times);

// A bound on the resident memory of a companion that reads a report one
// bubble at a time, whatever the report's length.
#ifdef ZARNOOK_TEST_ASAN
constexpr long kStreamingBoundKilobytes = 512 * 1024;
#else
constexpr long kStreamingBoundKilobytes = 48 * 1024;
#endif

// Runs `program` with `args` in `directory`, standard output and error
// into the files `out` and `err` there, until it holds open a temporary
// file in the directory: one whose name starts with `prefix`, or an
// unnamed one (made with O_TMPFILE, where the system allows it); then sends
// it `signal` and returns its exit status (-1 if no such file appeared
// within two minutes).
int signalWhenFileAppears(const std::string& directory,
                          const std::string& program,
                          const std::vector<std::string>& args,
                          const std::string& prefix, int signal,
                          const std::string& out, const std::string& err);

// Seconds on a clock that only goes forward, for deadlines.
double now();

// Sleeps for about a millisecond.
void pause1ms();

// Reads `fd` into `got` to `want` bytes (0: to the end); false past `deadline`.
bool readUntil(int fd, std::string& got, size_t want, double deadline);

// The state letter of a process from /proc: 'S' when it sleeps (as when
// blocked writing to a full pipe), '?' when it cannot be read.
char processState(int pid);

// Whether `signal` was sent to the process and not yet delivered to it.
bool signalPending(int pid, int signal);

// The number of bytes waiting to be read from `fd`, or -1.
int bytesWaiting(int fd);

// Opens the FIFO at `path` for writing once a reader has opened it, waiting
// up to two minutes; -1 if none does or it cannot be opened.
int openFifoForWriting(const std::string& path);

// A waitpid() status as an exit status, 128 + the signal number, or -1.
int exitStatus(int waitStatus);

// In a child: standard input from /dev/null; false if it cannot be opened.
bool stdinFromDevNull();

// In a child: `fd` writes to `path`, created or emptied; false if it cannot.
bool redirectToFile(int fd, const std::string& path);

// In a child: becomes the program run with `args`, or exits with status 127.
[[noreturn]] void execProgram(const std::vector<std::string>& args);

// The same for another program, given by its path.
[[noreturn]] void execCommand(const std::string& program,
                              const std::vector<std::string>& args);

// Whether two terminal settings match: modes, line, control chars, speeds.
bool sameAttributes(const termios& a, const termios& b);

// How a supervisor on a pseudo-terminal starts the program.
struct TerminalProgram {
  std::vector<std::string> args;
  int out = -1;             // standard output; the terminal when -1
  bool background = false;  // in a process group of its own, in the
                            // terminal's background
  int pidReport = -1;       // where its pid is sent once started, if >= 0
};

// What the supervisor saw of the run.
struct TerminalFacts {
  int status = -1;    // exit status; -1 for a background run the terminal
                      // stopped (it is then killed)
  int keysLeft = -1;  // bytes still in the terminal's input queue afterwards
  int attributesKept = 0;  // 1 when the terminal's attributes are unchanged
};

// In the child of forkpty() that owns the terminal: runs the program in
// `dir` with standard error into stderr.txt, waits for it, and says how it
// ended and what it left of the terminal.
TerminalFacts superviseOnTerminal(const std::string& dir,
                                  const TerminalProgram& program);

// Standard error less the program's own warnings (whole lines of the form
// "zarnook: file: warning: ..."), for tests that expect nothing else there,
// such as a sanitizer's report.
std::string withoutWarnings(const std::string& err);

// The bytes with backslash escapes for control characters and backslashes,
// so that a difference in a backspace or a blank shows in a test failure.
std::string visible(const std::string& bytes);

// The kinds of standard input that are not a terminal, for tests that the
// keyboard is then never read: each opens a descriptor from which `bytes`
// can be read, a file in `dir` or a pipe. The caller closes it.
struct NonTerminalInput {
  const char* name;
  int (*open)(const TempDir& dir, const std::string& bytes);
};
extern const NonTerminalInput kNonTerminalInputs[2];
// Shows a kind of input by its name in test output.
void PrintTo(const NonTerminalInput& input, std::ostream* out);

// Sets the map's one-way flags without the progress they show on standard
// output.
void setOneWayStatusQuietly(QVSectorArray& map);

// Whether sector a reaches sector b over warps (over two-way warps only,
// when `twoWayOnly`) without passing x or y: a plain breadth-first search,
// for checking what the search's structures say.
bool reachesWithout(const QVSectorArray& map, uint16_t a, uint16_t b,
                    uint16_t x, uint16_t y, bool twoWayOnly);

// Whether `from` reaches a sector of a set (those whose stamp is `mark`)
// over warps without passing `removed` or any sector of `cut`.
bool reachesSetWithout(const QVSectorArray& map, uint16_t from,
                       const std::vector<uint32_t>& stamps, uint32_t mark,
                       uint16_t removed, const std::vector<uint16_t>& cut);

// Makes `map` a random map of 25 to 39 sectors with one to three warps out
// of each, `oneWay` percent of them without a warp back, its one-way flags
// set.
void buildRandomMap(QVSectorArray& map, Random& random, int oneWay);

}  // namespace testsupport

#endif
