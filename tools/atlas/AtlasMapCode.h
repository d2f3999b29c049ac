// The map in a compact text form that the page can carry, so that its
// script can find distances and routes from any home (page/routes.js reads
// it back).
//
// For each sector from 1 to the universe's size, in order: one symbol for
// its number of warps out (0 to 6), plus 8 when it is explored; then each
// warp's target, lowest first, as three symbols, the most significant
// first. The symbols are the 64 characters 0-9, A-Z, a-z, "-" and "_",
// worth 0 to 63 in that order: none needs escaping in JSON, in HTML or in
// an address. A sector takes 1 + 3 x warps bytes: a universe of 65535
// sectors with three warps out of each, about 655 kB.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASMAPCODE_H
#define ZARNOOK_TOOLS_ATLAS_ATLASMAPCODE_H

#include <cstdint>
#include <string>

#include "map/QVSector.h"

namespace atlas {

// Sectors beyond the map's own count are coded as unexplored, with no
// warps.
std::string encodeMap(const QVSectorArray& map, uint16_t universe);

}  // namespace atlas

#endif
