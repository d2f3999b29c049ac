// An allocation that cannot be met ends the run with "\nOut of memory.\n"
// and status 3: never an exception escaping, never an abort. Each case runs
// in a forked child whose address space is capped just above what it
// already uses. A whole run whose search needs more memory than it may map
// (under `ulimit -v`, or the program's own cap) ends the same way, its
// files as docs/databases.md promises.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "base/Table.h"
#include "base/TableBlock.h"
#include "base/MemoryCap.h"
#include "map/QVSector.h"
#include "TestSupport.h"

namespace {

using testsupport::visible;

constexpr size_t kOneGiB = size_t(1) << 30;

// Keeps allocations from being optimised away.
void* volatile sink;

struct Case {
  const char* name;
  rlim_t headroom;  // address space allowed beyond what is mapped
  void (*allocate)();
  const char* expected;
};

const Case kCases[] = {
    {"operator new[]", rlim_t(64) << 20,
     [] { sink = new char[kOneGiB]; },
     "\nOut of memory.\n"},
    {"std::vector", rlim_t(64) << 20,
     [] {
       std::vector<char> v(kOneGiB);
       sink = v.data();
     },
     "\nOut of memory.\n"},
    // Text still buffered on standard output is shown first.
    {"after buffered text", rlim_t(64) << 20,
     [] {
       std::printf("\nProspecting potential bubbles with entrance :        "
                   "\b\b\b\b\b   10");
       std::vector<char> v(kOneGiB);
       sink = v.data();
     },
     "\nProspecting potential bubbles with entrance :        \b\b\b\b\b   10"
     "\nOut of memory.\n"},
    // The large tables of a big search, taken from the system directly.
    {"large table", rlim_t(64) << 20,
     [] { sink = Table<char>(kOneGiB, TableStart::kUnset).data(); },
     "\nOut of memory.\n"},
    {"table brought in at once", rlim_t(64) << 20,
     [] { sink = Table<char>(kOneGiB, TableStart::kZeroedAtOnce).data(); },
     "\nOut of memory.\n"},
    // A size beyond any memory, as a table of too many values asks for.
    {"table brought in at once, beyond any memory", rlim_t(64) << 20,
     [] { sink = Table<char>(SIZE_MAX, TableStart::kZeroedAtOnce).data(); },
     "\nOut of memory.\n"},
    // Tables carved out of one block, in both of its starts.
    {"table block", rlim_t(64) << 20,
     [] {
       char* table = nullptr;
       const TableBlock block(TableStart::kUnset, [&](auto&& carve) {
         carve(table, kOneGiB);
       });
       sink = table;
     },
     "\nOut of memory.\n"},
    {"zeroed table block", rlim_t(64) << 20,
     [] {
       char* table = nullptr;
       const TableBlock block(TableStart::kZeroedAtOnce, [&](auto&& carve) {
         carve(table, kOneGiB);
       });
       sink = table;
     },
     "\nOut of memory.\n"},
    {"zeroed table", rlim_t(64) << 20,
     [] { sink = Table<char>(kOneGiB, TableStart::kZeroed).data(); },
     "\nOut of memory.\n"},
    {"large vector", rlim_t(64) << 20,
     [] {
       LargeVector<char> v(kOneGiB);
       sink = v.data();
     },
     "\nOut of memory.\n"},
    // The sector table of the largest universe, with no room at all.
    {"sector table", 0,
     [] { Globals::sectors.rebuild(65535); },
     "\nOut of memory.\n"},
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs `c` in a child with the abnormal-end handlers installed and the
// address space capped. Status 0 means the allocation succeeded, 97 that an
// exception escaped, 98 and 99 that the child could not be set up, and 142
// that it hung.
Outcome runCapped(const Case& c) {
  testsupport::TempDir dir;
  const std::string outPath = dir.file("out"), errPath = dir.file("err");
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    if (out < 0 || err < 0) _exit(98);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    alarm(60);  // a child that never ends is killed
    InstallAbnormalEndHandlers();
    const rlim_t cap = rlim_t(mappedNow()) + c.headroom;
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(99);
    try {
      c.allocate();
    } catch (...) {
      _exit(97);
    }
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  outcome.status = testsupport::exitStatus(status);
  testsupport::readFile(outPath, outcome.out);
  testsupport::readFile(errPath, outcome.err);
  return outcome;
}

TEST(OutOfMemory, FailedAllocationEndsWithStatus3) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
#endif
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runCapped(c);
    EXPECT_EQ(3, outcome.status);
    EXPECT_EQ(visible(c.expected), visible(outcome.out));
    EXPECT_EQ("", outcome.err);
  }
}

// A chain of 65535 sectors searched for bubbles of up to 2000 sectors with
// up to 50 entrances: the search records potential bubbles by the million,
// far more than 128 MiB can hold.
std::string longChain() {
  std::string text;
  for (int s = 1; s <= 65535; ++s) {
    text += std::to_string(s);
    if (s > 1) text += " " + std::to_string(s - 1);
    if (s < 65535) text += " " + std::to_string(s + 1);
    text += "\n";
  }
  return text;
}

const std::vector<std::string> kChainArgs = {
    "/n65535", "/schain.txt", "/bmap.db", "/m2", "/x2000", "/e50",
    "/r100000000"};

// The two ways a run's memory is capped at 128 MiB: by the user's limit
// on the address space (`ulimit -v`), and by the program's own cap set
// through the environment (as the machine's memory sets it by default).
struct CapWay {
  const char* name;
  bool (*cap)();
};
const CapWay kCapWays[] = {
    {"ulimit -v",
     [] {
       const rlimit limit{rlim_t(128) << 20, rlim_t(128) << 20};
       return setrlimit(RLIMIT_AS, &limit) == 0;
     }},
    {"ZARNOOK_MEMORY_LIMIT",
     [] { return setenv("ZARNOOK_MEMORY_LIMIT", "128M", 1) == 0; }},
};

// Runs the program in `dir` with its memory capped the way `way` caps it;
// standard output into out.txt, standard error into err.txt.
int runCappedProgram(const testsupport::TempDir& dir,
                     const std::vector<std::string>& args, const CapWay& way) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    testsupport::stdinFromDevNull();
    testsupport::redirectToFile(STDOUT_FILENO, "out.txt");
    testsupport::redirectToFile(STDERR_FILENO, "err.txt");
    if (!way.cap()) _exit(99);
    testsupport::execProgram(args);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return testsupport::exitStatus(status);
}

void expectSearchEndsOutOfMemory(const CapWay& way) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("chain.txt"), longChain());
  EXPECT_EQ(3, runCappedProgram(dir, kChainArgs, way));

  std::string out, err, report = "missing";
  ASSERT_TRUE(testsupport::readFile(dir.file("out.txt"), out));
  testsupport::readFile(dir.file("err.txt"), err);
  EXPECT_EQ("", err);
  // The search had begun: its header, then its counters, then the message.
  const std::string header =
      "\nProspecting potential bubbles with entrance :        ";
  const std::string message = "\nOut of memory.\n";
  const size_t search = out.find(header);
  ASSERT_NE(std::string::npos, search) << visible(out.substr(0, 400));
  ASSERT_GE(out.size(), search + header.size() + message.size());
  EXPECT_EQ(visible(message), visible(out.substr(out.size() - message.size())));
  const std::string counters = out.substr(
      search + header.size(), out.size() - message.size() - search -
                                  header.size());
  EXPECT_EQ(0u, counters.size() % 10) << visible(counters);
  EXPECT_EQ(std::string::npos, counters.find('\n')) << visible(counters);

  // The report was created before loading and stays empty; the database
  // was rewritten in full before the search, as by a run that only
  // updates it, and no temporary file is left beside it.
  EXPECT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), report));
  EXPECT_EQ("", report);
  testsupport::TempDir updated;
  testsupport::writeFile(updated.file("chain.txt"), longChain());
  ASSERT_EQ(0, testsupport::runProgram(
                   updated.path(), {"/n65535", "/schain.txt", "/bmap.db", "/u"})
                   .status);
  std::string expected, written;
  ASSERT_TRUE(testsupport::readFile(updated.file("map.db"), expected));
  ASSERT_TRUE(testsupport::readFile(dir.file("map.db"), written));
  EXPECT_TRUE(written == expected) << "the database differs";
  const std::vector<std::string> left = {"bubbles.lst", "chain.txt",
                                         "err.txt", "map.db", "out.txt"};
  EXPECT_EQ(left, dir.listing());
}

TEST(OutOfMemory, SearchBeyondTheMemoryCap) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
#endif
  for (const CapWay& way : kCapWays) {
    SCOPED_TRACE(way.name);
    expectSearchEndsOutOfMemory(way);
  }
}

// A cap that is not a size is told on standard error and left aside; the
// run and its standard output are as without it.
TEST(OutOfMemory, CapThatIsNotASizeIsTold) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("sectors.txt"), "1 2\n2 1\n");
  const std::vector<std::string> args = {"/u", "/ssectors.txt"};
  const testsupport::RunResult plain =
      testsupport::runProgram(dir.path(), args);
  for (const char* setting : {"12X", "lots", "-1", "99999999999999999999"}) {
    SCOPED_TRACE(setting);
    setenv("ZARNOOK_MEMORY_LIMIT", setting, 1);
    const testsupport::RunResult run =
        testsupport::runProgram(dir.path(), args);
    unsetenv("ZARNOOK_MEMORY_LIMIT");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(visible(plain.out), visible(run.out));
    EXPECT_EQ(std::string("ZARNOOK_MEMORY_LIMIT=") + setting +
                  " is not a size: the memory the machine can give caps the "
                  "run\n" + plain.err,
              run.err);
  }
}

}  // namespace
