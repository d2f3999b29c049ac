// The four ways the program ends abnormally, and the interrupt handler.
//
// Each function prints its fixed text to standard output and exits with its
// own status; none of them returns. Callers treat them as the end of the run.
//
//   BadUsage     status 1  usage text, then the line for a usage code
//   BadSector    status 2  bad data in an input file
//   OutOfMemory  status 3  memory (or a bubble's capacity) exhausted
//   FileError    status 4  a file could not be read or written
//   AbortCatcher status 1  the interrupt, termination and hangup signals
//
// SIGQUIT ends the run as it ends any program (with a core dump where one
// is wanted), after the same cleaning up.
#ifndef ZARNOOK_ABENDS_H
#define ZARNOOK_ABENDS_H

#include <signal.h>

struct termios;

// The usage codes: which line, if any, follows the usage text.
enum UsageCode : unsigned long {
  kUsageOnly = 0,
  kInvalidMinimum = 1,
  kInvalidMaximum = 2,
  kBadSourceName = 3,  // a sector data file or auxiliary database
  kBadReportName = 4,
  kInvalidUniverseSize = 5,
  kInvalidParameter = 6,
  kInvalidEntrances = 7,
  kInvalidMultiplier = 10,
  kBadPlotCaptureName = 11,  // shows the usage text alone
  kNoSource = 12,
  kDuplicateOption = 13,
  kInvalidBubbleCount = 14,
};

// The reasons for bad data in an input file.
enum DataFault : unsigned long {
  kBeyondUniverse = 101,
  kNotAnInteger = 102,
  kDuplicateSectorData = 103,  // raised by no reader: such lines are merged
  kMalformedPlot = 104,
};

// The file errors.
enum FileFault : unsigned long {
  kCannotReadSource = 201,
  kCannotWriteReport = 202,
  kCannotWriteDatabase = 203,
  kInvalidDatabase = 204,
  kTooManyWarps = 205,  // the sources disagree about the universe
};

// Prints the usage text and, for most codes, a line naming the fault with
// `data` appended.
[[noreturn]] void BadUsage(const char* data, unsigned long code);

// Reports bad data in an input file: `data` is the offending text and `line`
// its one-based line (or record) number; `code` picks the reason line.
[[noreturn]] void BadSector(const char* data, unsigned long line,
                            unsigned long code);

[[noreturn]] void FileError(unsigned long code);

[[noreturn]] void OutOfMemory();

// Handler of SIGINT, SIGTERM and SIGHUP: removes the registered temporary
// file, prints "Aborting." and exits with status 1, using only calls that
// are safe inside a signal handler.
void AbortCatcher(int signal);

// Installs AbortCatcher for SIGINT, and for SIGTERM and SIGHUP unless they
// were ignored when the program started; cleans up on SIGQUIT (unless
// ignored) before its default action; ignores SIGPIPE, so that a write to a
// closed standard output fails quietly, and SIGXFSZ, so that a write beyond
// the file-size limit fails as any failed write does; and makes every
// failed allocation end in OutOfMemory.
void InstallAbnormalEndHandlers();

// Registers attributes of standard input's terminal that every abnormal
// end, AbortCatcher included, puts back before it exits, provided the
// program is then in the terminal's foreground; a null pointer clears
// them. The attributes are copied.
void SetCleanupTerminal(const termios* saved);

// While an object of this class lives, the ending signals (those of
// AbortCatcher, and SIGQUIT) are held back; one that arrives meanwhile is handled when the object goes.
// Used to make a step and its registration for cleanup one step.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Registers a temporary file that every abnormal end, the interrupt
// included, removes before it exits; a null path clears it. The path is
// copied; a path too long to hold is refused with false.
bool SetCleanupFile(const char* path);

#endif
