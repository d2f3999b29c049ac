/*
 * Helpers that run the built program and other commands as forked children with redirected
 * descriptors, wait on pipes, FIFOs and files against deadlines, inspect processes through /proc,
 * check terminal attributes, and walk QVSectorArray maps. Children go through execCommand, which
 * never returns. runCommand forks, the child redirects its descriptors and execs, and the parent
 * drains both pipes until a deadline from now() and then reaps the child, turning its wait status
 * into a number with exitStatus. Random keeps its state between calls, so a seed fixes every map
 * built from it.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "map/QVSector.h"

namespace testsupport {

// Each call advances state_ by a fixed step and scrambles the result with xor-shifts and
// multiplies, so the same seed always gives the same sequence.
uint64_t Random::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string programPath() { return ZARNOOK_BINARY; }

// TMPDIR is used unless it is unset or empty. mkdtemp fills in the trailing XXXXXX in place, which
// is why it gets the string's own buffer, and a failure aborts because no test could go on without
// the directory.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/zarnook-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  const std::string command = "rm -rf '" + path_ + "'";
  // A failed removal is only reported, so the destructor never throws.
  if (std::system(command.c_str()) != 0) std::perror("rm");
}

std::vector<std::string> TempDir::listing() const {
  return listDirectory(path_);
}

// The groups and the gid are dropped first, because once the uid is no longer the superuser the
// process may no longer change them.
bool becomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobodyGroup) == 0 &&
         setuid(kNobody) == 0;
}

// The check runs in a forked child so the test's own identity stays unchanged. It is true only
// when the child exits 0, and a child killed by a signal gives 128 or more, which counts as false.
bool nobodyReaches(const std::string& path) {
  const pid_t child = fork();
  if (child == 0)
    _exit(becomeNobody() && access(path.c_str(), F_OK) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return exitStatus(status) == 0;
}

ProgramCopy::ProgramCopy() : path_(dir_.file("zarnook")) {
  std::string program;
  if (!readFile(programPath(), program)) std::abort();
  writeFile(path_, program);
  // Mode 0755 on both the copy and its directory lets other users, such as the one becomeNobody
  // switches to, reach and run it.
  if (chmod(path_.c_str(), 0755) != 0 || chmod(dir_.path().c_str(), 0755) != 0)
    std::abort();
}

// Dropping one trailing newline first makes "a\nb\n" give "b" instead of an empty line, and text
// without any newline comes back whole.
std::string lastLine(const std::string& text) {
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  const size_t newline = body.rfind('\n');
  return newline == std::string::npos ? body : body.substr(newline + 1);
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The monotonic clock keeps deadlines steady when the wall clock is changed.
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void pause1ms() {
  const timespec t{0, 1000000};
  nanosleep(&t, nullptr);
}

// With want 0 it reads to the end of input and counts that end as success. Otherwise it succeeds
// once got holds at least want bytes. Each poll waits only the milliseconds left, for example 2500
// with 2.5 seconds to go, and a poll that wakes with nothing ready loops back to check the
// deadline again.
bool readUntil(int fd, std::string& got, size_t want, double deadline) {
  while (want == 0 || got.size() < want) {
    const int wait = int((deadline - now()) * 1000);
    if (wait <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait) < 0 && errno != EINTR) return false;
    if (p.revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A pseudo-terminal master reads EIO once the terminal has no user left.
    if (n <= 0) return want == 0;
    got.append(buffer, size_t(n));
  }
  return true;
}

int openFifoForWriting(const std::string& path) {
  const double deadline = now() + 120;
  while (now() < deadline) {
    // A non-blocking open for writing fails with ENXIO while no reader has the FIFO open, so it
    // retries every millisecond for up to 120 seconds instead of blocking.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // Clearing the flags drops O_NONBLOCK, so later writes block normally.
      fcntl(fd, F_SETFL, 0);
      return fd;
    }
    if (errno != ENXIO) return -1;
    pause1ms();
  }
  return -1;
}

char processState(int pid) {
  std::string stat;
  if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return '?';
  // The state letter follows ") " after the command name, and searching for the last ')' copes
  // with command names that contain parentheses themselves.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2]
                                                               : '?';
}

bool signalPending(int pid, int signal) {
  std::string status;
  if (!readFile("/proc/" + std::to_string(pid) + "/status", status))
    return false;
  // Both fields are hexadecimal masks in which signal n is bit n-1, so signal 15 is 0x4000. The
  // leading "\n" matches each field only at the start of a line.
  const unsigned long long bit = 1ull << (signal - 1);
  for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
    const size_t at = status.find(field);
    if (at == std::string::npos) continue;
    const size_t value = at + std::string(field).size();
    if (std::stoull(status.substr(value, 24), nullptr, 16) & bit) return true;
  }
  return false;
}

int bytesWaiting(int fd) {
  int n = -1;
  // n stays -1 if the ioctl fails.
  ioctl(fd, FIONREAD, &n);
  return n;
}

int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A signal becomes 128 plus its number, as shells report it, so SIGKILL gives 137. A stopped
  // status gives -1.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

namespace {

// Makes `path`, opened with `flags`, descriptor `fd`.
bool redirect(int fd, const std::string& path, int flags) {
  // If the open already returned fd, because fd was closed, closing `opened` would lose it, so
  // dup2 and close run only when they differ.
  const int opened = open(path.c_str(), flags, 0644);
  if (opened < 0) return false;
  if (opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
  return true;
}

}  // namespace

bool stdinFromDevNull() {
  return redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
}

bool redirectToFile(int fd, const std::string& path) {
  return redirect(fd, path, O_WRONLY | O_CREAT | O_TRUNC);
}

void execProgram(const std::vector<std::string>& args) {
  execCommand(programPath(), args);
}

void execCommand(const std::string& program,
                 const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails. 127 is the shell's code for a command that could not run, and
  // _exit skips the exit handlers and stdio buffers copied from the parent.
  _exit(127);
}

// Only these fields and the two speeds are compared, so other bytes of termios have no effect on
// the result.
bool sameAttributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The test process itself moves into dir, so the child's stderr.txt lands there. If the chdir
// fails, facts is returned as default-built.
TerminalFacts superviseOnTerminal(const std::string& dir,
                                  const TerminalProgram& program) {
  TerminalFacts facts;
  if (chdir(dir.c_str()) != 0) return facts;
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  const pid_t child = fork();
  if (child == 0) {
    if (program.background) setpgid(0, 0);
    if (program.out >= 0) dup2(program.out, STDOUT_FILENO);
    redirectToFile(STDERR_FILENO, "stderr.txt");
    execProgram(program.args);
  }
  // Parent and child both call setpgid, so the child is in its own group whichever of them runs
  // first.
  if (program.background) setpgid(child, child);
  if (program.out >= 0) close(program.out);
  if (program.pidReport >= 0) {
    const ssize_t ignored = write(program.pidReport, &child, sizeof child);
    (void)ignored;
  }
  int status = 0;
  // WUNTRACED makes a stopped background child return here, where it is killed and reaped instead
  // of being waited on forever.
  waitpid(child, &status, program.background ? WUNTRACED : 0);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  facts.status = exitStatus(status);
  facts.attributesKept = sameAttributes(before, after) ? 1 : 0;
  termios counting = after;
  counting.c_lflag &= ~tcflag_t(ICANON);  // counts keys typed without Enter
  // This leaves the terminal non-canonical after the call, with the attribute comparison already
  // made.
  tcsetattr(STDIN_FILENO, TCSANOW, &counting);
  ioctl(STDIN_FILENO, FIONREAD, &facts.keysLeft);
  return facts;
}

namespace {

// Reads both pipes until they close or the time runs out.
bool drain(int outFd, int errFd, RunResult& result, double deadline) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const int wait = int((deadline - now()) * 1000);
    if (wait <= 0) return false;
    if (poll(fds, 2, wait) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      // A read of zero or an error closes that pipe and sets its entry to -1, which poll ignores,
      // so the loop keeps reading the other pipe until both are closed.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, size_t(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

RunResult runProgram(const std::string& directory,
                     const std::vector<std::string>& args, int timeoutSeconds) {
  return runCommand(directory, programPath(), args, timeoutSeconds);
}

RunResult runCommand(const std::string& directory, const std::string& program,
                     const std::vector<std::string>& args, int timeoutSeconds) {
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    stdinFromDevNull();
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execCommand(program, args);
  }
  // The parent must close its write ends, or drain would never see end of file while the parent
  // still holds a writer.
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  if (!drain(outPipe[0], errPipe[0], result, now() + timeoutSeconds)) {
    kill(child, SIGKILL);
    result.err += "\n[test harness: killed after time-out]\n";
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.status = exitStatus(status);
  // ru_maxrss is the child's peak resident size, which Linux gives in kilobytes.
  result.peakKilobytes = usage.ru_maxrss;
  return result;
}

std::string withoutWarnings(const std::string& err) {
  std::string kept;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    // Only complete lines that begin with "zarnook" and contain ": warning: " are dropped. For
    // example, "zarnook: warning: x\nerr\n" gives "err\n", and a last line without a newline is
    // always kept.
    const bool warning = line.rfind("zarnook", 0) == 0 &&
                         line.find(": warning: ") != std::string::npos &&
                         line.back() == '\n';
    if (!warning) kept += line;
    start = end;
  }
  return kept;
}

void writeRepeated(const std::string& path, const std::string& text,
                   int times) {
  std::string all;
  all.reserve(text.size() * size_t(times));
  for (int i = 0; i < times; ++i) all += text;
  writeFile(path, all);
}

namespace {

// Whether `process` holds open a file made unnamed (O_TMPFILE), which the
// system shows as "/directory/#number (deleted)".
bool holdsUnnamedFile(pid_t process) {
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  for (const std::string& fd : listDirectory(fds)) {
    char target[4096];
    // readlink does not add a terminator, so the name is built from the returned length.
    const ssize_t length =
        readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string name(target, size_t(length));
    if (name.find("/#") != std::string::npos &&
        name.find(" (deleted)") != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

// Polls once a millisecond for up to 120 seconds for a directory entry beginning with prefix, or
// for the child holding an unnamed file. When one appears it sends `signal` and returns the
// child's status. Otherwise it kills the child with SIGKILL and returns -1.
int signalWhenFileAppears(const std::string& directory,
                          const std::string& program,
                          const std::vector<std::string>& args,
                          const std::string& prefix, int signal,
                          const std::string& out, const std::string& err) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0 || !stdinFromDevNull() ||
        !redirectToFile(STDOUT_FILENO, out) ||
        !redirectToFile(STDERR_FILENO, err))
      _exit(126);
    execCommand(program, args);
  }
  bool appeared = false;
  for (const double deadline = now() + 120; !appeared && now() < deadline;
       pause1ms()) {
    for (const std::string& name : listDirectory(directory))
      appeared = appeared || name.compare(0, prefix.size(), prefix) == 0;
    appeared = appeared || holdsUnnamedFile(child);
  }
  kill(child, appeared ? signal : SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return appeared ? exitStatus(status) : -1;
}

// Backslashes are doubled so the escapes stay unambiguous, and newlines stay real so the output
// still reads line by line. For example, byte 0x1b becomes \x1b.
std::string visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\\':
        shown += "\\\\";
        break;
      case '\b':
        shown += "\\b";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\n";
        break;
      default:
        if (c < 32 || c >= 127) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          shown += hex;
        } else {
          shown += char(c);
        }
    }
  }
  return shown;
}

namespace {

int fileHolding(const TempDir& dir, const std::string& bytes) {
  writeFile(dir.file("input"), bytes);
  return open(dir.file("input").c_str(), O_RDONLY);
}

// The write end is closed after writing, so a reader sees end of file after the bytes. A short
// write gives -1.
int pipeHolding(const TempDir&, const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const ssize_t written = write(ends[1], bytes.data(), bytes.size());
  close(ends[1]);
  if (written != ssize_t(bytes.size())) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

}  // namespace

const NonTerminalInput kNonTerminalInputs[2] = {{"File", fileHolding},
                                                {"Pipe", pipeHolding}};

void PrintTo(const NonTerminalInput& input, std::ostream* out) {
  *out << input.name;
}

void setOneWayStatusQuietly(QVSectorArray& map) {
  // The flush before the swap sends output buffered earlier to the real stdout, and the flush
  // after it sends whatever setOneWayStatus printed to /dev/null rather than to the restored
  // stdout.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  map.setOneWayStatus();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
}

// This is a breadth-first walk from a in which x and y are marked seen and so never entered. b is
// tested when a warp is examined, before the seen check, and twoWayOnly skips warps marked oneWay.
bool reachesWithout(const QVSectorArray& map, uint16_t a, uint16_t b,
                    uint16_t x, uint16_t y, bool twoWayOnly) {
  std::vector<bool> seen(map.count() + 1u, false);
  std::vector<uint16_t> queue{a};
  seen[a] = seen[x] = seen[y] = true;
  for (size_t i = 0; i < queue.size(); ++i) {
    const QVSector& sector = map.sector(queue[i]);
    for (int k = 0; k < sector.outCount(); ++k) {
      const QVWarp warp = sector.outWarp(k);
      if (twoWayOnly && warp.oneWay) continue;
      if (warp.sector == b) return true;
      if (seen[warp.sector]) continue;
      seen[warp.sector] = true;
      queue.push_back(warp.sector);
    }
  }
  return false;
}

// It returns true as soon as a warp leads to an unentered sector whose stamp equals mark, while
// from, removed and every sector in cut are never entered or matched.
bool reachesSetWithout(const QVSectorArray& map, uint16_t from,
                       const std::vector<uint32_t>& stamps, uint32_t mark,
                       uint16_t removed, const std::vector<uint16_t>& cut) {
  std::vector<bool> seen(map.count() + 1u, false);
  seen[from] = seen[removed] = true;
  for (const uint16_t s : cut) seen[s] = true;
  std::vector<uint16_t> queue{from};
  for (size_t i = 0; i < queue.size(); ++i) {
    const QVSector& sector = map.sector(queue[i]);
    for (int k = 0; k < sector.outCount(); ++k) {
      const uint16_t t = sector.outWarp(k).sector;
      if (seen[t]) continue;
      if (stamps[t] == mark) return true;
      seen[t] = true;
      queue.push_back(t);
    }
  }
  return false;
}

// Builds 25 to 39 sectors, each making one to three warp attempts, and skips self-warps and full
// sectors. A draw below 100 that is at or above oneWay adds the reverse warp, so with oneWay 30
// the draws 30 to 99 add it.
void buildRandomMap(QVSectorArray& map, Random& random, int oneWay) {
  const uint16_t total = uint16_t(25 + random.below(15));
  map.rebuild(total);
  for (uint16_t s = 1; s <= total; ++s) {
    const int warps = 1 + int(random.below(3));
    for (int w = 0; w < warps; ++w) {
      const uint16_t t = uint16_t(1 + random.below(total));
      if (t == s || map.sector(s).outCount() == QVSector::kMaxOutWarps)
        continue;
      map.addWarp(s, t);
      if (int(random.below(100)) >= oneWay &&
          map.sector(t).outCount() < QVSector::kMaxOutWarps)
        map.addWarp(t, s);
    }
  }
  setOneWayStatusQuietly(map);
}

}  // namespace testsupport
