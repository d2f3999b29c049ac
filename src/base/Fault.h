// What went wrong in a step that reads or writes a map: the abnormal end it
// stands for, returned to the caller instead of ending the run. The
// program's main hands it to EndWith (AbEnds), which prints the texts and
// exits with the status of that end; a companion prints the same text
// under its own name and decides its own status.
#ifndef ZARNOOK_BASE_FAULT_H
#define ZARNOOK_BASE_FAULT_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

struct [[nodiscard]] Fault {
  enum class Kind : uint8_t {
    kNone,       // nothing went wrong
    kBadSector,  // bad data in an input file (BadSector)
    kFileError,  // a file could not be read or written (FileError)
  };

  Kind kind = Kind::kNone;
  unsigned long code = 0;  // a DataFault or a FileFault
  std::string data;        // bad data: the offending text
  unsigned long line = 0;  // bad data: its line (or record) number
  uint16_t universe = 0;   // bad data beyond the universe: its size
  int error = 0;           // a file error: the system's reason, 0 if none

  bool ok() const { return kind == Kind::kNone; }

  static Fault badSector(std::string_view data, unsigned long line,
                         unsigned long code, uint16_t universe) {
    Fault fault;
    fault.kind = Kind::kBadSector;
    fault.code = code;
    fault.data = std::string(data);
    fault.line = line;
    fault.universe = universe;
    return fault;
  }

  // A file error; `in`, when given, is the stream whose read failed, and
  // the system's reason is kept when the stream itself failed (a file cut
  // short or holding an overlong line has no such reason).
  static Fault fileError(unsigned long code, std::FILE* in = nullptr) {
    Fault fault;
    fault.kind = Kind::kFileError;
    fault.code = code;
    if (in != nullptr && std::ferror(in)) fault.error = errno;
    return fault;
  }
};

#endif
