/*
 * Generates one benchmark universe on first use by running the generator program into a fresh
 * temporary directory, and hands out its file paths. A function-local static creates it once and
 * removes its files when the program exits. prepareSearch loads the sector data into the shared
 * sector table and sets the search settings. QuietStdout sends standard output to /dev/null for as
 * long as it lives.
 */
#include "BenchUniverse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/Globals.h"
#include "map/QVSector.h"

namespace bench {

namespace {

// The generated files, removed with their directory at exit.
class GeneratedUniverse {
 public:
  GeneratedUniverse() {
    char pattern[] = "/tmp/zarnook-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so the buffer then holds the created directory's name.
    if (mkdtemp(pattern) == nullptr) std::abort();
    directory_ = pattern;
    sectorData_ = directory_ + "/sectors.txt";
    database_ = directory_ + "/universe.db";
    // Each path is wrapped in single quotes, so the shell passes it as one argument.
    const std::string command = std::string("'") + GENUNIVERSE_BINARY +
                                "' --size=" + std::to_string(kUniverseSize) +
                                " --seed=1 '--sectors=" + sectorData_ +
                                "' '--database=" + database_ + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot run %s\n", command.c_str());
      std::abort();
    }
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  ~GeneratedUniverse() {
    std::remove(sectorData_.c_str());
    std::remove(database_.c_str());
    rmdir(directory_.c_str());
  }

  std::string directory_;
  std::string sectorData_;
  std::string database_;
};

const GeneratedUniverse& universe() {
  // Built on the first call to either path function; its destructor removes the files at program
  // exit.
  static const GeneratedUniverse generated;
  return generated;
}

}  // namespace

const std::string& sectorDataPath() { return universe().sectorData_; }
const std::string& databasePath() { return universe().database_; }

void prepareSearch(unsigned maxEntrances) {
  std::FILE* in = std::fopen(sectorDataPath().c_str(), "r");
  if (in == nullptr) std::abort();
  QuietStdout quiet;
  Globals::totalSectors = uint16_t(kUniverseSize);
  Globals::minSectors = 5;
  Globals::maxSectors = 50;
  Globals::maxEntrances = uint8_t(maxEntrances);
  Globals::entMultiplier = 2.0f;
  Globals::maxBubbles = 1u << 24;
  // Sized from totalSectors, so that must be set on the line before.
  Globals::sectors.rebuild(Globals::totalSectors);
  if (!Globals::sectors.readWarpData(in, sectorDataPath().c_str()).ok())
    std::abort();
  std::fclose(in);
  Globals::sectors.setOneWayStatus();
}

QuietStdout::QuietStdout() {
  // The flush sends text already buffered to the real output before the swap.
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDOUT_FILENO);
  close(devNull);
}

QuietStdout::~QuietStdout() {
  // The flush discards text printed while quiet, rather than letting it appear after the restore.
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

}  // namespace bench
