// An allocation that cannot be met ends the run with "\nOut of memory.\n"
// and status 3: never an exception escaping, never an abort. Each case runs
// in a forked child whose address space is capped just above what it
// already uses.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "map/QVSector.h"
#include "TestSupport.h"

namespace {

using testsupport::visible;

constexpr size_t kOneGiB = size_t(1) << 30;

// Keeps allocations from being optimised away.
void* volatile sink;

// The address space the process maps now, in bytes.
rlim_t mappedNow() {
  unsigned long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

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
    const rlim_t cap = mappedNow() + c.headroom;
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

}  // namespace
