// The atlas as one self-contained HTML page: its style, its script and the
// bubbles are all inside, so it opens from a file with no network.
//
// The page lists the bubbles in a table that can be sorted, filtered and
// searched for a sector, and draws a bubble when its row is opened (the
// script lays it out then; nothing is drawn at load). The bubbles travel as
// JSON in a script element of type application/json, one array per bubble:
//
//   [entrances, members, lines, unexplored, exits, bogus, distance,
//    mapDisagrees]
//
// members as listed, a back door negated; lines the detail lines, each
// [sector, warp, ...] with a warp coded as sector * 8 + kind (0 two-way,
// 1 one-way out, 2 to an entrance, 3 to an unexplored sector, 4 one-way
// in); exits flat pairs [from, to, ...]; bogus 0 or 1; distance a number,
// or null when unreachable or without a map; mapDisagrees 1 when the map
// has warps out of the bubble that the report does not show, else 0.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASPAGE_H
#define ZARNOOK_TOOLS_ATLAS_ATLASPAGE_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

void writePage(const Atlas& atlas, std::ostream& out);

}  // namespace atlas

#endif
