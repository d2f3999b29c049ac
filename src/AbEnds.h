// The four ways the program ends abnormally, and the interrupt handler.
//
// Each function prints its fixed text to standard output and exits with its
// own status; none of them returns. Callers treat them as the end of the run.
//
//   BadUsage     status 1  usage text, then the line for a usage code
//   BadSector    status 2  bad data in an input file
//   OutOfMemory  status 3  memory (or a bubble's capacity) exhausted
//   FileError    status 4  a file could not be read or written
//   AbortCatcher status 1  the interrupt signal
#ifndef ZARNOOK_ABENDS_H
#define ZARNOOK_ABENDS_H

// Prints the usage text and, for most codes, a line naming the fault with
// `data` appended.
[[noreturn]] void BadUsage(const char* data, unsigned long code);

// Reports bad data in an input file: `data` is the offending text and `line`
// its one-based line (or record) number; `code` picks the reason line.
[[noreturn]] void BadSector(const char* data, unsigned long line,
                            unsigned long code);

[[noreturn]] void FileError(unsigned long code);

[[noreturn]] void OutOfMemory();

// SIGINT handler: prints "Aborting." and exits with status 1, using only
// calls that are safe inside a signal handler.
void AbortCatcher(int signal);

// Installs AbortCatcher for SIGINT and makes every failed allocation end in
// OutOfMemory.
void InstallAbnormalEndHandlers();

// Registers a temporary file that every abnormal end, the interrupt
// included, removes before it exits; a null path clears it. The path is
// copied; a path too long to hold is refused with false.
bool SetCleanupFile(const char* path);

#endif
