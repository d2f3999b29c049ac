// The four ways the program ends abnormally, and the interrupt handler.
// What they put right before exiting (a temporary file, the terminal) is
// registered with Cleanup.
//
// Each function prints its fixed text to standard output and exits with its
// own status; none of them returns. The readers and the writer of the map
// do not call them: they return a Fault instead, which main hands to
// EndWith, and which a companion prints with FaultText under its own name.
//
//   BadUsage     status 1  usage text, then the line for a usage code
//   BadSector    status 2  bad data in an input file
//   OutOfMemory  status 3  memory (or a bubble's capacity) exhausted
//   FileError    status 4  a file could not be read or written
//   AbortCatcher status 1  the interrupt, termination and hangup signals
//
// SIGQUIT ends the run as it ends any program (with a core dump where one
// is wanted), once the same things are put right.
#ifndef ZARNOOK_BASE_ABENDS_H
#define ZARNOOK_BASE_ABENDS_H

#include <cstdio>
#include <string>

#include "base/Fault.h"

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

// Prints the usage text and, for most codes, a line naming the fault with
// `data` appended.
[[noreturn]] void BadUsage(const char* data, unsigned long code);

// A file named on the command line that could not be opened: BadUsage(name,
// code), then, on standard error, the name and the system's reason (errno
// on entry), as in "sectors.txt: No such file or directory".
[[noreturn]] void CannotOpen(const char* name, unsigned long code);

// Reports bad data in an input file: `data` is the offending text and `line`
// its one-based line (or record) number; `code` picks the reason line, and
// data beyond the universe names the run's universe size.
[[noreturn]] void BadSector(const char* data, unsigned long line,
                            unsigned long code);

[[noreturn]] void FileError(unsigned long code);

// Ends the run as `fault`, which is not ok(), stands for: its text and
// status, and, for a file error that carries the system's reason, a line
// on standard error naming the file `name` and the reason, as in
// "sectors.txt: Input/output error".
[[noreturn]] void EndWith(const Fault& fault, const char* name);

// The text EndWith prints for `fault` (empty when it is ok()), and the
// line it adds on standard error for the file `name` (empty when none).
std::string FaultText(const Fault& fault);
std::string FaultReason(const Fault& fault, const char* name);

[[noreturn]] void OutOfMemory();

// Makes OutOfMemory write its text to `out`, after `heading`, and end with
// `status` instead of its own: for a companion that uses the program's
// code but keeps its standard output for its own product. A null `out`
// restores standard output, no heading and the status of its own.
void DivertOutOfMemory(std::FILE* out, const char* heading, int status);

// Handler of SIGINT, SIGTERM and SIGHUP: removes the registered temporary
// file, prints "Aborting." and exits with status 1, using only calls that
// are safe inside a signal handler.
void AbortCatcher(int signal);

// Installs AbortCatcher for SIGINT, and for SIGTERM and SIGHUP unless they
// were ignored when the program started; puts things right on SIGQUIT
// (unless ignored) before its default action; ignores SIGPIPE, so that a
// write to a closed standard output fails quietly, and SIGXFSZ, so that a
// write beyond the file-size limit fails as any failed write does; and
// makes every failed allocation end in OutOfMemory.
void InstallAbnormalEndHandlers();

#endif
