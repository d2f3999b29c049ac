// What the benchmarks share: a generated 65535-sector universe on disk, the
// sector table loaded from it, and a way to keep the program's console
// output out of the benchmark report.
#ifndef ZARNOOK_BENCH_BENCHUNIVERSE_H
#define ZARNOOK_BENCH_BENCHUNIVERSE_H

#include <string>

namespace bench {

constexpr unsigned kUniverseSize = 65535;

// The generated universe's sector data file and binary database, written
// once on first use into a temporary directory removed at exit. Standard
// input is switched to /dev/null at the same time, so that the search never
// waits for, or stops on, the keyboard.
const std::string& sectorDataPath();
const std::string& databasePath();

// Loads the sector data file into Globals::sectors, sets the one-way flags
// and the search settings (/m5 /x50, the given number of entrances, room
// for every bubble found).
void prepareSearch(unsigned maxEntrances);

// While one exists, standard output goes to /dev/null: the program prints
// its progress there.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

}  // namespace bench

#endif
