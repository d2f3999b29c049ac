// What the companion commands (zarnook-graph, zarnook-atlas) share on their
// command line and at their ends: messages on standard error under the
// command's name, status 2 for a wrong command line and 1 for a failure,
// numbers of 1 to 65535, one report read whole, and output written to a
// file or to standard output ("-").
#ifndef ZARNOOK_TOOLS_CLI_COMPANION_H
#define ZARNOOK_TOOLS_CLI_COMPANION_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "BubbleReport.h"

namespace cli {

// Exit statuses.
constexpr int kFailed = 1;    // input unreadable or malformed, output not
                              // written
constexpr int kBadUsage = 2;  // the command line is wrong

// Names the command in every message; call it first.
void setProgram(const char* name);

// Says what is wrong with the command line, points to --help and exits
// with kBadUsage.
[[noreturn]] void badUsage(const std::string& message);

// Says what failed and exits with kFailed.
[[noreturn]] void failure(const std::string& message);

// The option that getopt_long() could not take (it returned ':' for a
// missing value, anything else for an unknown option), as a usage error.
[[noreturn]] void badOption(int result, char** argv);

// A number of 1 to 65535 written in digits only; anything else is a usage
// error naming `what` ("sector number", say).
long smallNumber(const char* text, const char* what);

// The names after the options must be exactly one report: its name.
std::string onlyReport(int argc, char** argv, int first);

// Every bubble of the report `name` ("-": standard input); a report that
// cannot be read or is malformed is a failure.
std::vector<report::Bubble> readBubbles(const std::string& name);

// Writes what `write` puts out to the file `output`, or to standard output
// when it is "-"; a file that cannot be made or written is a failure.
void writeOutput(const std::string& output,
                 const std::function<void(std::ostream&)>& write);

}  // namespace cli

#endif
