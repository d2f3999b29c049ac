/*
 * Shared command-line plumbing for the companion commands: messages and exits under the program's
 * name, argument checks, report reading that turns read errors into failures, and an Output that
 * holds the whole product back until finish(). start() must run first, since it sets the name
 * every message uses and builds the signal handler's text. badUsage() and failure() both call
 * cleanUp() before exiting, so any error path removes the pending temporary output. Output writes
 * through FileBuffer, which records the first write error instead of stopping, and check() or
 * finish() turn that error into a failure.
 */
#include "Companion.h"

#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/AbEnds.h"
#include "base/Cleanup.h"
#include "io/FileNames.h"

namespace cli {

namespace {

// Used in messages until start() replaces it.
const char* program = "zarnook";

// What the signal handler writes, made before it is installed.
char interruptedText[128];

// Removes the output's temporary file, says so and ends the run as the
// signal would have; only calls that are safe inside a signal handler.
void endOnSignal(int number) {
  cleanUp();
  ssize_t ignored =
      write(STDERR_FILENO, interruptedText, std::strlen(interruptedText));
  (void)ignored;
  raise(number);  // the handler was reset on entry and defers nothing
}

void installEndOnSignal() {
  // Built here because snprintf cannot be called inside the handler; the handler only calls
  // write() on this text.
  std::snprintf(interruptedText, sizeof interruptedText,
                "%s: interrupted; nothing written\n", program);
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  // Blocks the endingSignals() set while the handler runs, so another ending signal cannot
  // interrupt the cleanup.
  action.sa_mask = endingSignals();
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the command started (as nohup does) stays so.
    struct sigaction inherited {};
    sigaction(number, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  }
}

}  // namespace

void start(const char* name) {
  program = name;
  // A static is initialised once, so only the first start() call sets the heading; c_str() stays
  // valid for the rest of the run.
  static const std::string heading = std::string(name) + ":";
  DivertOutOfMemory(stderr, heading.c_str(), kFailed);
  // zarnook's handlers first (memory, SIGQUIT, SIGPIPE, SIGXFSZ), then the
  // ending signals told on standard error, standard output being the
  // product.
  InstallAbnormalEndHandlers();
  installEndOnSignal();
}

void badUsage(const std::string& message) {
  cleanUp();
  std::cerr << program << ": " << message << "\n"
            << "Try '" << program << " --help' for more information.\n";
  std::exit(kBadUsage);
}

void failure(const std::string& message) {
  cleanUp();
  std::cerr << program << ": " << message << "\n";
  std::exit(kFailed);
}

void badOption(int result, char** argv) {
  if (result == ':')
    badUsage(std::string("option '") + argv[optind - 1] + "' needs a value");
  // An unknown short option leaves optopt set, giving "-x". An unknown long option leaves it 0, so
  // the whole argument is quoted instead.
  badUsage("unknown option '" +
           (optopt != 0 ? std::string("-") + char(optopt)
                        : std::string(argv[optind - 1])) +
           "'");
}

long smallNumber(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // Checking the first character rejects what strtol would take, such as " 5", "+5" or "-3". "007"
  // passes as 7, and "70000" fails the range check.
  if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || n < 1 ||
      n > 65535)
    badUsage(std::string("invalid ") + what + " '" + text + "' (1 to 65535)");
  return n;
}

std::string onlyReport(int argc, char** argv, int first) {
  if (first == argc) badUsage("no report named");
  // "a.rep b.rep" names b.rep as the extra one.
  if (first + 1 < argc)
    badUsage(std::string("one report only, not also '") + argv[first + 1] +
             "'");
  return argv[first];
}

void openReport(const std::string& name, report::ReportFile& file) {
  if (!file.open(name)) failure(file.message());
}

bool nextBubble(report::ReportFile& file, report::Bubble& bubble) {
  if (file.next(bubble)) return true;
  // An empty message means the report ended cleanly.
  if (!file.message().empty()) failure(file.message());
  return false;
}

void refuseInputs(const std::string& name, const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (input.name.empty()) continue;
    const bool fromStdin = input.name == "-";
    // "-" is compared through /dev/stdin, so an output that is the file piped in is caught too.
    if (!sameFile(name, fromStdin ? "/dev/stdin" : input.name)) continue;
    badUsage("the output " + name + " is the " + input.what + " " +
             (fromStdin ? std::string("read from standard input")
                        : input.name) +
             "; it would be lost");
  }
}

FileBuffer::FileBuffer(std::FILE* file) : file_(file) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

FileBuffer::int_type FileBuffer::overflow(int_type c) {
  // The buffer is emptied before c is stored, because empty() resets the put area and leaves room
  // for it.
  if (!empty()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

// Returns -1 once any write has failed, so a flush of the stream also sets badbit.
int FileBuffer::sync() { return empty() ? 0 : -1; }

// Hands what the buffer holds to the file.
bool FileBuffer::empty() {
  const size_t count = size_t(pptr() - pbase());
  // After the first error, later data is dropped but the buffer is still reset, so writing goes on
  // cheaply. error_ keeps the first errno, or EIO when fwrite failed without setting errno.
  if (count != 0 && error_ == 0) {
    errno = 0;
    if (std::fwrite(pbase(), 1, count, file_) != count)
      error_ = errno != 0 ? errno : EIO;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

Output::Output(const std::string& name, const std::vector<Input>& inputs)
    : name_(name) {
  std::FILE* file = nullptr;
  if (name == "-") {
    // The spool is unlinked at once, so that nothing is left of it
    // whatever ends the run.
    const char* directory = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string path = std::string(directory != nullptr && *directory != '\0'
                                       ? directory
                                       : "/tmp") +
                       "/.zarnook-out-XXXXXX";
    // The spool has a name only between mkstemp and unlink, and both run while held lives.
    const SignalsHeld held;
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
      failure("cannot make a temporary file in " + directoryOf(path) + ": " +
              std::strerror(errno));
    unlink(path.c_str());
    spool_ = fdopen(fd, "w+b");
    if (spool_ == nullptr) writeFailed(errno);
    file = spool_;
  } else {
    refuseInputs(name, inputs);
    if (!file_.open(name))
      failure("cannot create " + name + ": " + std::strerror(errno));
    file = file_.stream();
  }
  buffer_.reset(new FileBuffer(file));
  stream_.rdbuf(buffer_.get());
}

void Output::writeFailed(int error) const {
  failure("cannot write " + (name_ == "-" ? "to standard output" : name_) +
          ": " + std::strerror(error));
}

void Output::check() {
  if (buffer_->error() != 0) writeFailed(buffer_->error());
}

void Output::finish() {
  // The flush hands the last buffered bytes to the file, and check() then reports any write that
  // failed.
  stream_.flush();
  check();
  if (spool_ != nullptr) {
    copySpoolToStandardOutput();
    return;
  }
  errno = 0;
  if (!file_.commit()) writeFailed(errno != 0 ? errno : EIO);
}

void Output::copySpoolToStandardOutput() {
  // The spool was opened "w+b", so after a flush and a rewind it can be read back.
  if (std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0)
    writeFailed(errno);
  char block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, spool_);
    if (got == 0) break;
    for (size_t done = 0; done < got;) {
      const ssize_t put = write(STDOUT_FILENO, block + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      // A zero-byte write is reported as EIO, so the loop cannot spin forever.
      if (put <= 0) writeFailed(put < 0 ? errno : EIO);
      done += size_t(put);
    }
  }
  // fread returns 0 both at the end and on an error; ferror tells the two apart.
  if (std::ferror(spool_)) writeFailed(errno);
  std::fclose(spool_);
  spool_ = nullptr;
}

}  // namespace cli
