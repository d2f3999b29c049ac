// What the companion commands (zarnook-graph, zarnook-atlas) share on their
// command line and at their ends: messages on standard error under the
// command's name, status 2 for a wrong command line and 1 for a failure,
// numbers of 1 to 65535, the report read one bubble at a time, and output
// that never lands on an input and appears only whole.
#ifndef ZARNOOK_TOOLS_CLI_COMPANION_H
#define ZARNOOK_TOOLS_CLI_COMPANION_H

#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "BubbleReport.h"
#include "io/FileReplacement.h"

namespace cli {

// Exit statuses.
constexpr int kFailed = 1;    // input unreadable or malformed, output not
                              // written
constexpr int kBadUsage = 2;  // the command line is wrong

// Names the command in every message and sets up its ends, as zarnook's:
// memory exhausted in the program's own code ends with a message on
// standard error and kFailed; a write beyond the file-size
// limit or to a closed pipe fails as any write does; an interrupt,
// termination or hangup removes the output's temporary file, says so on
// standard error and ends the run as the signal does. Call it first.
void start(const char* name);

// Says what is wrong with the command line, points to --help, removes the
// output's temporary file and exits with kBadUsage.
[[noreturn]] void badUsage(const std::string& message);

// Says what failed, removes the output's temporary file and exits with
// kFailed.
[[noreturn]] void failure(const std::string& message);

// The option that getopt_long() could not take (it returned ':' for a
// missing value, anything else for an unknown option), as a usage error.
[[noreturn]] void badOption(int result, char** argv);

// A number of 1 to 65535 written in digits only; anything else is a usage
// error naming `what` ("sector number", say).
long smallNumber(const char* text, const char* what);

// The names after the options must be exactly one report: its name.
std::string onlyReport(int argc, char** argv, int first);

// The report `name` ("-": standard input), open to be read one bubble at
// a time with nextBubble(); one that cannot be opened is a failure.
void openReport(const std::string& name, report::ReportFile& file);

// The next bubble of `file` into `bubble`: false at the end of the report;
// a report that cannot be read or is malformed is a failure.
bool nextBubble(report::ReportFile& file, report::Bubble& bubble);

// A file the command reads, named as its messages name it: "report",
// "sector data file", ...; "-" is standard input.
struct Input {
  const char* what;
  std::string name;
};

// Refuses, as a usage error and before anything is written, an output
// `name` that is the same file as one of `inputs` once links are followed.
void refuseInputs(const std::string& name, const std::vector<Input>& inputs);

// Writes to a std::FILE through a buffer of its own, so that the many
// small pieces of a product cost no call each, keeping the reason of the
// first failed write.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file);
  // 0, or the errno of the first write that failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool empty();

  std::FILE* file_;
  int error_ = 0;
  char buffer_[1 << 14];
};

// Where a command's product goes: a file, or standard output for "-". A
// file is replaced only once the whole product is written (through
// FileReplacement: a temporary file beside it, renamed over it); standard
// output gets the product only then too, from an unlinked temporary file.
// A failure or an ending signal before finish() leaves the old file as it
// was and writes nothing to standard output.
class Output {
 public:
  // Refuses a name that is one of `inputs` (see refuseInputs) and opens
  // the way to it; one that cannot be made is a failure.
  Output(const std::string& name, const std::vector<Input>& inputs);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::ostream& stream() { return stream_; }
  // Ends the run as a failure if a write has failed; worth calling now
  // and then in a long product, so that a full disk stops it early.
  void check();
  // Puts the product in place; a failure ends the run.
  void finish();

 private:
  [[noreturn]] void writeFailed(int error) const;
  void copySpoolToStandardOutput();

  std::string name_;
  FileReplacement file_;  // when writing a file
  std::FILE* spool_ = nullptr;  // when writing standard output
  std::unique_ptr<FileBuffer> buffer_;
  std::ostream stream_{nullptr};
};

}  // namespace cli

#endif
