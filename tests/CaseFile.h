// End-to-end cases as text files.
//
// A case file holds the arguments of one run, the files it starts with and
// what it must produce:
//
//   # Any lines before the first section that start with '#' describe it.
//   args: /m4 /n100 /ssectors.txt "" "/oname with blanks"
//   --- file sectors.txt          an input file, written before the run
//   --- hex base.db               an input file given as hexadecimal bytes
//   --- stdout                    the exact standard output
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

#include <string>
#include <vector>

struct CaseFile {
  struct NamedBytes {
    std::string name;
    std::string bytes;
  };

  std::vector<std::string> args;
  std::vector<NamedBytes> inputs;
  bool checkStdout = false;
  std::string expectedStdout;
  int expectedStatus = 0;
  std::vector<NamedBytes> expectedFiles;
  std::vector<std::string> absentFiles;

  // Parses the text of a case file; on a malformed file returns false and
  // says why in `error`.
  bool parse(const std::string& text, std::string& error);
};

#endif
