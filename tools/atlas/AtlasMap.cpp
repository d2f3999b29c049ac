#include "AtlasMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

report::Sector firstBeyond(const report::Bubble& bubble, uint16_t universe) {
  auto beyond = [universe](report::Sector s) { return s > universe; };
  for (const std::vector<report::Sector>* list :
       {&bubble.entrances, &bubble.members})
    for (report::Sector s : *list)
      if (beyond(s)) return s;
  for (const report::SectorLine& line : bubble.lines) {
    for (report::Sector s : line.oneWayIn)
      if (beyond(s)) return s;
    for (const report::OutWarp& warp : line.out)
      if (beyond(warp.target)) return warp.target;
  }
  return 0;
}

// A member's line shows few warps, so they are looked up in a sorted list;
// the bubble's sectors are a set, so that the whole check is linear in
// the bubble's size.
bool mapDisagrees(const QVSectorArray& map, const report::Bubble& bubble) {
  report::SectorSet entrances;
  for (report::Sector s : bubble.entrances) entrances.insert(s);
  report::SectorSet inBubble = entrances;
  for (report::Sector s : bubble.members) inBubble.insert(s);
  std::vector<report::Sector> shown;
  auto unshown = [&](uint16_t s) {
    return !inBubble.contains(report::Sector(s)) &&
           !std::binary_search(shown.begin(), shown.end(), s);
  };
  for (const report::SectorLine& line : bubble.lines) {
    if (entrances.contains(line.sector)) continue;
    shown = line.oneWayIn;
    for (const report::OutWarp& warp : line.out) shown.push_back(warp.target);
    std::sort(shown.begin(), shown.end());
    const QVSector& sector = map.sector(line.sector);
    for (int k = 0; k < sector.outCount(); ++k)
      if (unshown(sector.outWarp(k).sector)) return true;
    for (size_t k = 0; k < sector.inCount(); ++k)
      if (unshown(sector.inWarp(k).sector)) return true;
  }
  return false;
}

}  // namespace atlas
