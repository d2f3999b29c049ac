// The map a report came from, for the atlas: read with zarnook's own readers
// in zarnook's order (database, plot capture, sector data file).
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASMAP_H
#define ZARNOOK_TOOLS_ATLAS_ATLASMAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "map/QVSector.h"

namespace atlas {

struct MapFiles {
  std::string database;    // empty: none
  std::string plots;       // empty: none
  std::string sectorData;  // empty: none
  // The universe's size as zarnook's /n gives it; 0 when not given. A
  // database's header overrides it, as it does in zarnook.
  uint16_t universe = 0;

  bool any() const {
    return !database.empty() || !plots.empty() || !sectorData.empty();
  }
};

// Reads the named sources into `map`, merged as zarnook merges /b, /w and
// /s. Returns the universe's size: the database's, else the one given,
// else the highest sector the sources name. A file that cannot be opened
// or holds bad data gives false and, in `error`, the reason: for bad data,
// the file's name, a colon and zarnook's own diagnosis. The readers'
// progress counters are not shown.
bool loadMap(const MapFiles& files, QVSectorArray& map, uint16_t& universe,
             std::string& error);

// A distance where no warps lead (see AtlasRoutes.h).
constexpr int kUnreachable = -1;

}  // namespace atlas

#endif
