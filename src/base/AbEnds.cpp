#include "base/AbEnds.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "base/Cleanup.h"
#include "base/Globals.h"
#include "base/Progress.h"

namespace {

// Where the text of OutOfMemory goes, what comes before it, and the status
// that replaces its own (negative: none); see DivertOutOfMemory.
std::FILE* memoryOutput = nullptr;  // standard output
std::string memoryHeading;
int memoryStatus = -1;

// The line that says why a file could not be opened or read, written on
// standard error after the text.
std::string reasonLine;

void line(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Starts the text of an abnormal end.
void beginText() {
  writeHeldProgress();
  std::fflush(stdout);
}

const char* const kUsageLines[] = {
    "",
    nullptr,  // the banner, printed with the version
    "",
    "Usage: zarnook.exe [options]",
    "",
    "Options:",
    "",
    "/a  - avoid unexplored sectors when finding bubbles",
    "/t  - use only one bubble route from primary entrance",
    "/u  - update binary database only - don't do a bubble search",
    "/f  - find fake bubbles (one-way sectors in)",
    "/g  - gobble memory to increase speed during search",
    "/m# - minimum number of sectors in bubble; default 5",
    "/x# - maximum number of sectors in bubble; default 50",
    "/n# - number of sectors in universe (100 to 65535); default 1000",
    "/e# - maximum number of entrances for bubbles (1 to 50); default 1",
    "/z# - entrance multiplier for minimum bubble size (2.0 to 1000.0); "
    "default 2.0",
    "/r# - reserve storage for this many bubbles (1 to 4.3 billion); "
    "default 1024",
    "/s<filename> - sector data file",
    "/b<filename> - binary sector database file",
    "/c<filename> - second binary database to combine info with",
    "/w<filename> - capture of ZQM course plots (zero-turn mapping)",
    "/o<filename> - report file; default 'bubbles.lst'",
    "",
    "Example: zarnook /m6 /x25 /n5000 /ssectors.txt /obubbles.lst",
    "",
    "The above searches for bubbles with a minimum of 6 sectors and a "
    "maximum of",
    "25 sectors, with one entrance, in a 5000-sector universe, with data",
    "read from 'sectors.txt', and found bubbles written to the file",
    "'bubbles.lst'.",
};

// The line that names the fault for each usage code; null adds nothing.
const char* usageReason(unsigned long code) {
  switch (code) {
    case kInvalidMinimum:
      return "Invalid minimum number of sectors: ";
    case kInvalidMaximum:
      return "Invalid maximum number of sectors: ";
    case kBadSourceName:
      return "Bad sector data filename: ";
    case kBadReportName:
      return "Bad report filename: ";
    case kInvalidUniverseSize:
      return "Invalid number of sectors: ";
    case kInvalidParameter:
      return "Invalid parameter: ";
    case kInvalidEntrances:
      return "Invalid maximum number of entrances: ";
    case kInvalidMultiplier:
      return "Invalid entrance multiplier: ";
    case kNoSource:
      return "No sector data file provided.";
    case kDuplicateOption:
      return "Duplicate option: ";
    case kInvalidBubbleCount:
      return "Invalid maximum number of bubbles: ";
    default:
      return nullptr;
  }
}

// The text of bad data in an input file: the line, the data and the reason;
// `universe` is the bound that data beyond it exceeded.
std::string badSectorText(const std::string& data, unsigned long line,
                          unsigned long code, uint16_t universe) {
  std::string text = "\n\nBad sector data on line " + std::to_string(line) +
                     ": " + data + "\n\n";
  switch (code) {
    case kBeyondUniverse:
      return text + "Exceeds number of sectors (" + std::to_string(universe) +
             ").\n";
    case kNotAnInteger:
      return text + "Not a valid integer.\n";
    case kDuplicateSectorData:
      return text + "Duplicate sector data.\n";
    case kMalformedPlot:
      return text + "Malformed plot data.\n";
    default:
      return text;
  }
}

std::string fileErrorText(unsigned long code) {
  const std::string text = "\n\n";
  switch (code) {
    case kCannotReadSource:
      return text + "Error reading sector file.\n";
    case kCannotWriteReport:
      return text + "Error writing to report file.\n";
    case kCannotWriteDatabase:
      return text + "Error writing to binary sector file.\n";
    case kInvalidDatabase:
      return text + "Specified binary file is not valid.\n";
    case kTooManyWarps:
      return text +
             "More than 6 warps for a given sector were found.\n\n"
             "Either invalid plot data was provided, or the sources are from "
             "different\nuniverses.\n";
    default:
      return text;
  }
}

// The line naming the file `name` and the system's reason `error`; empty
// when there is no reason.
std::string reasonText(const char* name, int error) {
  if (error == 0) return "";
  const std::string shown = *name == '\0' ? "An empty file name" : name;
  return shown + ": " + std::strerror(error) + "\n";
}

[[noreturn]] void endRun(int status) {
  std::fputs(reasonLine.c_str(), stderr);
  cleanUp();
  std::exit(status);
}

void onAllocationFailure() { OutOfMemory(); }

// Ends the run as SIGQUIT ends a program, core dump included, once the
// terminal and the temporary file are seen to: the handler is reset on
// entry and does not hold the signal back, so raising it again takes the
// default action at once.
void QuitCatcher(int signal) {
  cleanUp();
  raise(signal);
}

// A signal that the caller chose to ignore (as nohup does with hangups)
// stays ignored.
void installUnlessIgnored(int number, const struct sigaction& action) {
  struct sigaction inherited {};
  sigaction(number, nullptr, &inherited);
  if (inherited.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
}

}  // namespace

void BadUsage(const char* data, unsigned long code) {
  beginText();
  for (const char* text : kUsageLines) {
    if (text) {
      line(text);
    } else {
      std::fprintf(stdout, "Zarnook v%u.%02u\n",
                   unsigned(Globals::majorVersion),
                   unsigned(Globals::minorVersion));
      std::fflush(stdout);
    }
  }
  if (const char* reason = usageReason(code)) {
    line("");
    std::fputs(reason, stdout);
    line(code == kNoSource ? "" : data);
    if (code == kInvalidParameter) line("");
  }
  endRun(1);
}

void CannotOpen(const char* name, unsigned long code) {
  reasonLine = reasonText(name, errno);
  BadUsage(name, code);
}

void BadSector(const char* data, unsigned long line, unsigned long code) {
  EndWith(Fault::badSector(data, line, code, Globals::totalSectors), "");
}

void FileError(unsigned long code) { EndWith(Fault::fileError(code), ""); }

std::string FaultText(const Fault& fault) {
  if (fault.kind == Fault::Kind::kBadSector)
    return badSectorText(fault.data, fault.line, fault.code, fault.universe);
  if (fault.kind == Fault::Kind::kFileError) return fileErrorText(fault.code);
  return "";
}

std::string FaultReason(const Fault& fault, const char* name) {
  return reasonText(name, fault.error);
}

void EndWith(const Fault& fault, const char* name) {
  reasonLine = FaultReason(fault, name);
  beginText();
  std::fputs(FaultText(fault).c_str(), stdout);
  std::fflush(stdout);
  endRun(fault.kind == Fault::Kind::kBadSector ? 2 : 4);
}

void OutOfMemory() {
  // The text is written without allocating, since memory has run out.
  static const char text[] = "\nOut of memory.\n";
  writeHeldProgress();
  std::fflush(stdout);
  const int fd = fileno(memoryOutput != nullptr ? memoryOutput : stdout);
  ssize_t ignored = write(fd, memoryHeading.data(), memoryHeading.size());
  ignored = write(fd, text, sizeof text - 1);
  (void)ignored;
  cleanUp();
  std::_Exit(memoryStatus >= 0 ? memoryStatus : 3);
}

void AbortCatcher(int) {
  static const char text[] = "\n\nAborting.\n";
  cleanUp();
  writeHeldProgress();
  ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)ignored;
  _exit(1);
}

void DivertOutOfMemory(std::FILE* output, const char* heading, int status) {
  memoryOutput = output;
  memoryHeading = output != nullptr && heading != nullptr ? heading : "";
  memoryStatus = output != nullptr ? status : -1;
}

void InstallAbnormalEndHandlers() {
  std::set_new_handler(onAllocationFailure);
  struct sigaction action {};
  action.sa_handler = AbortCatcher;
  action.sa_mask = endingSignals();
  sigaction(SIGINT, &action, nullptr);
  for (int number : {SIGTERM, SIGHUP}) installUnlessIgnored(number, action);
  struct sigaction quit {};
  quit.sa_handler = QuitCatcher;
  quit.sa_mask = endingSignals();
  sigdelset(&quit.sa_mask, SIGQUIT);
  quit.sa_flags = SA_RESETHAND | SA_NODEFER;
  installUnlessIgnored(SIGQUIT, quit);
  // A reader that quits early makes writes to standard output fail; the
  // run still finishes its files.
  std::signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit fails, and is reported, as any
  // failed write is.
  std::signal(SIGXFSZ, SIG_IGN);
}
