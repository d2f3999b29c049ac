/*
 * Loads a universe's map from up to three files and checks report bubbles against it. loadMap
 * opens every named file first, sizes the map from the database header or the given universe, then
 * reads database, plots and sector data in that order into the rebuilt map. firstBeyond and
 * mapDisagrees compare a bubble with the universe's size and with the map's warps.
 */
#include "AtlasMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/AbEnds.h"
#include "base/Progress.h"
#include "io/DatabaseLock.h"

namespace atlas {

namespace {

// The largest count a uint16_t holds, the bound when no universe is given.
constexpr uint16_t kLargestUniverse = 65535;

struct Source {
  const std::string* name;
  const char* mode;
  // Loads the open stream; `name` is the file's, for warnings.
  Fault (*read)(QVSectorArray& map, std::FILE* in, const char* name);
  std::FILE* stream = nullptr;
};

// The message for what went wrong reading the file `name`: zarnook's own
// text after the name.
std::string faultMessage(const Fault& fault, const std::string& name) {
  std::string message =
      name + ":" + FaultText(fault) + FaultReason(fault, name.c_str());
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// The highest sector that has a warp or is marked explored.
uint16_t highestNamed(const QVSectorArray& map) {
  // Scans downward from the map's last sector; with no sector named the answer is 1, never 0.
  for (uint16_t s = map.count(); s > 0; --s) {
    const QVSector& sector = map.sector(s);
    if (sector.outCount() > 0 || sector.inCount() > 0 || sector.explored)
      return s;
  }
  return 1;
}

void closeAll(Source (&sources)[3]) {
  for (Source& source : sources)
    if (source.stream != nullptr) std::fclose(source.stream);
}

}  // namespace

bool loadMap(const MapFiles& files, QVSectorArray& map, uint16_t& universe,
             std::string& error) {
  Source sources[] = {
      {&files.database, "rb",
       [](QVSectorArray& map, std::FILE* in, const char*) {
         return map.readBinaryData(in, noProgress());
       }},
      {&files.plots, "r",
       [](QVSectorArray& map, std::FILE* in, const char*) {
         return map.readPlotData(in, noProgress());
       }},
      {&files.sectorData, "r",
       [](QVSectorArray& map, std::FILE* in, const char* name) {
         return map.readWarpData(in, name, noProgress());
       }},
  };
  for (Source& source : sources) {
    if (source.name->empty()) continue;
    // Only the first source, the database, goes through openDatabaseForReading; the plot and
    // sector data files are opened as text.
    source.stream = &source == sources
                        ? openDatabaseForReading(*source.name)
                        : std::fopen(source.name->c_str(), source.mode);
    // Every file is opened before any is read, so an open failure returns before the map is
    // rebuilt.
    if (source.stream == nullptr) {
      error = "cannot open " + *source.name + ": " + std::strerror(errno);
      closeAll(sources);
      return false;
    }
  }

  uint16_t bound = files.universe != 0 ? files.universe : kLargestUniverse;
  Fault fault;
  if (sources[0].stream != nullptr)
    fault = QVSectorArray::readDatabaseHeader(sources[0].stream, bound);
  if (!fault.ok()) {
    error = faultMessage(fault, files.database);
    closeAll(sources);
    return false;
  }
  map.rebuild(bound);
  // After the first fault the remaining files are not read, but every open stream is still closed;
  // error names the file whose read failed.
  for (Source& source : sources) {
    if (source.stream == nullptr) continue;
    if (fault.ok()) {
      fault = source.read(map, source.stream, source.name->c_str());
      if (!fault.ok()) error = faultMessage(fault, *source.name);
    }
    std::fclose(source.stream);
  }
  if (!fault.ok()) return false;

  const bool sizeKnown = !files.database.empty() || files.universe != 0;
  // Without a database or a given universe the size comes from the data: a highest named sector of
  // 1200 gives a universe of 1200.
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
  // 0 when no sector the bubble names, in its lists or its lines, exceeds `universe`.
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
    // Entrances' lines are skipped, so their warps to the outside never count as a disagreement.
    if (entrances.contains(line.sector)) continue;
    shown = line.oneWayIn;
    for (const report::OutWarp& warp : line.out) shown.push_back(warp.target);
    std::sort(shown.begin(), shown.end());
    const QVSector& sector = map.sector(line.sector);
    // Any map warp, out or in, to a sector neither in the bubble nor shown on the line is a
    // disagreement: a member 14 whose line shows only 15, with a map warp 14→40 and 40 outside the
    // bubble, returns true.
    for (int k = 0; k < sector.outCount(); ++k)
      if (unshown(sector.outWarp(k).sector)) return true;
    for (size_t k = 0; k < sector.inCount(); ++k)
      if (unshown(sector.inWarp(k).sector)) return true;
  }
  return false;
}

}  // namespace atlas
