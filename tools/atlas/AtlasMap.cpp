#include "AtlasMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "io/DatabaseLock.h"

namespace atlas {

namespace {

constexpr uint16_t kLargestUniverse = 65535;

// Holds standard output on /dev/null while it lives: the readers show their
// progress there, and the atlas's standard output is its product.
class QuietStandardOutput {
 public:
  QuietStandardOutput() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardOutput() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

 private:
  int saved_ = -1;
};

struct Source {
  const std::string* name;
  const char* mode;
  // Loads the open stream; `name` is the file's, for warnings.
  void (*read)(QVSectorArray& map, std::FILE* in, const char* name);
  std::FILE* stream = nullptr;
};

// From here on every failure of the program's own code names `name` on
// standard error and ends with `status`.
void blameFailuresOn(const std::string& name, int status) {
  const std::string heading = "zarnook-atlas: " + name + ":";
  DivertAbnormalEnds(stderr, heading.c_str(), status);
}

// The highest sector that has a warp or is marked explored.
uint16_t highestNamed(const QVSectorArray& map) {
  for (uint16_t s = map.count(); s > 0; --s) {
    const QVSector& sector = map.sector(s);
    if (sector.outCount() > 0 || sector.inCount() > 0 || sector.explored)
      return s;
  }
  return 1;
}

}  // namespace

bool loadMap(const MapFiles& files, int failureStatus, QVSectorArray& map,
             uint16_t& universe, std::string& error) {
  Source sources[] = {
      {&files.database, "rb",
       [](QVSectorArray& map, std::FILE* in, const char*) {
         map.readBinaryData(in);
       }},
      {&files.plots, "r",
       [](QVSectorArray& map, std::FILE* in, const char*) {
         map.readPlotData(in);
       }},
      {&files.sectorData, "r",
       [](QVSectorArray& map, std::FILE* in, const char* name) {
         map.readWarpData(in, name);
       }},
  };
  for (Source& source : sources) {
    if (source.name->empty()) continue;
    source.stream = &source == sources
                        ? openDatabaseForReading(*source.name)
                        : std::fopen(source.name->c_str(), source.mode);
    if (source.stream == nullptr) {
      error = "cannot open " + *source.name + ": " + std::strerror(errno);
      for (Source& opened : sources)
        if (opened.stream != nullptr) std::fclose(opened.stream);
      return false;
    }
  }

  uint16_t bound = files.universe != 0 ? files.universe : kLargestUniverse;
  if (sources[0].stream != nullptr) {
    blameFailuresOn(files.database, failureStatus);
    bound = QVSectorArray::readDatabaseHeader(sources[0].stream);
  }
  Globals::totalSectors = bound;
  map.rebuild(bound);
  for (Source& source : sources) {
    if (source.stream == nullptr) continue;
    blameFailuresOn(*source.name, failureStatus);
    {
      const QuietStandardOutput quiet;
      source.read(map, source.stream, source.name->c_str());
    }
    std::fclose(source.stream);
  }
  DivertAbnormalEnds(stderr, "zarnook-atlas:", failureStatus);

  const bool sizeKnown = !files.database.empty() || files.universe != 0;
  universe = sizeKnown ? bound : highestNamed(map);
  return true;
}

}  // namespace atlas
