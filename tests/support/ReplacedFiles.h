// The kinds of file that replacing a file's whole content must respect, as
// one table for the tests of the replacement itself and of the program's
// database rewrite: each kind is made in a directory under a name, and
// after its content is replaced, what the replacement must have kept is
// checked with GoogleTest expectations.
#ifndef ZARNOOK_TESTS_REPLACEDFILES_H
#define ZARNOOK_TESTS_REPLACEDFILES_H

#include <ostream>
#include <string>

#include "TestSupport.h"

namespace testsupport {

struct ReplacedFile {
  const char* name;
  // Whether the file holds old content (else it is made anew).
  bool exists;
  // Whether the replacement goes by rename (else in place).
  bool byRename;
  // Makes `name` in `dir` of this kind with content `old` (nothing, for a
  // file that does not exist yet); false when this user or the file
  // system cannot.
  bool (*make)(const TempDir& dir, const std::string& name,
               const std::string& old);
  // Expects `name` to read `fresh` and what the kind must keep to be kept.
  void (*check)(const TempDir& dir, const std::string& name,
                const std::string& fresh);
};

extern const ReplacedFile kReplacedFiles[7];

// Shows a kind of file by its name in test output.
void PrintTo(const ReplacedFile& kind, std::ostream* out);

// A test name for the kind: its name with every character that is not a
// letter or digit turned into '_'.
std::string testNameOf(const ReplacedFile& kind);

}  // namespace testsupport

#endif
