// The map a report came from, for the atlas: read with zarnook's own readers
// in zarnook's order (database, plot capture, sector data file), the fewest
// warps from a home sector to every sector, and whether a report fits it.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASMAP_H
#define ZARNOOK_TOOLS_ATLAS_ATLASMAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "BubbleReport.h"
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

// The first sector that `bubble` names anywhere (entrances, members,
// detail lines and their warps) beyond a universe of `universe` sectors;
// 0 when there is none.
report::Sector firstBeyond(const report::Bubble& bubble, uint16_t universe);

// Whether the map links a member of `bubble` (an entrance's links are its
// own business) with a sector outside the bubble by a warp, either way,
// that the member's detail line does not show: the report is older than
// the map, or of another map, and the bubble may no longer be a pocket.
// Every sector of the bubble must lie in the map's universe.
bool mapDisagrees(const QVSectorArray& map, const report::Bubble& bubble);

}  // namespace atlas

#endif
