// End-to-end cases as text files.
//
// A case file holds the arguments of one run, the files it starts with and
// what it must produce:
//
//   # Any lines before the first section that start with '#' describe it.
//   args: /m4 /n100 /ssectors.txt "" "/oname with blanks"
//   --- file sectors.txt          an input file, written before the run
//   --- hex base.db               an input file given as hexadecimal bytes
//   --- dir adir                  an empty directory made before the run
//   --- stdout                    the exact standard output
//   --- usage 4                   instead of stdout: the usage text, then
//                                 the line of usage code 4 ending in the
//                                 data given on the section's one line
//   --- stderr                    the exact standard error (empty when
//                                 the case has no such section)
//   --- status                    the exit status (a number)
//   --- expect bubbles.lst        a file the run must leave, byte for byte
//   --- expecthex base.db         the same, given as hexadecimal bytes
//   --- absent name               a file the run must not leave
//
// Text bodies run to the next "--- " line; every line of the body ends with
// a newline unless the section header ends with "noeol". In text bodies and
// arguments \b, \r, \t, \\ and \xHH stand for those bytes. Hexadecimal
// bodies are pairs of hex digits separated by blanks; a line may end with
// "*N" to stand for N copies of its bytes. Arguments are separated by
// blanks; double quotes keep blanks (and "" is an empty argument).
#ifndef ZARNOOK_TESTS_CASEFILE_H
#define ZARNOOK_TESTS_CASEFILE_H

#include <ostream>
#include <string>
#include <vector>

struct CaseFile {
  struct NamedBytes {
    std::string name;
    std::string bytes;
  };

  std::vector<std::string> args;
  std::vector<NamedBytes> inputs;
  std::vector<std::string> directories;  // made before the inputs
  bool checkStdout = false;
  std::string expectedStdout;
  // A usage section's code (-1 when there is none) and data; the runner
  // turns them into the expected standard output.
  int usageCode = -1;
  std::string usageData;
  std::string expectedStderr;
  int expectedStatus = 0;
  std::vector<NamedBytes> expectedFiles;
  std::vector<std::string> absentFiles;

  // Parses the text of a case file; on a malformed file returns false and
  // says why in `error`.
  bool parse(const std::string& text, std::string& error);
};

// A row of the usage table: a run that ends by showing the usage text.
//
//   # comment lines and blank lines are skipped
//   name | arguments | code | data | status
//   name | arguments | code | data | status | standard error
//
// Arguments are written as on a case file's args line; the data may use
// the same backslash escapes. The sixth field, where given, is the one line
// the run writes on standard error (else it writes nothing there).
struct UsageRow {
  std::string name;
  CaseFile run;  // args, usageCode, usageData and expectedStatus
};

// Shows a row by its name where a test prints its parameter.
void PrintTo(const UsageRow& row, std::ostream* os);

// Parses the text of a usage table; on a malformed row returns false and
// says why in `error`.
bool parseUsageTable(const std::string& text, std::vector<UsageRow>& rows,
                     std::string& error);

#endif
