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
// has warps out of the bubble that the report does not show, else 0; with
// an earlier report two more, its change ("new", "unchanged", "changed")
// and its why (a list of texts).
//
// Around the bubbles: the report's name, and with a map the universe's
// size, the home sector and the map in its compact form (AtlasMapCode.h),
// from which the page's script (page/routes.js, embedded) finds distances
// and routes from any home; with an earlier report "lost" and
// "mapChanges" as the JSON has them (AtlasJsonFields.h).
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASPAGE_H
#define ZARNOOK_TOOLS_ATLAS_ATLASPAGE_H

#include <ostream>
#include <string>

#include "AtlasBubbles.h"

namespace atlas {

// `mapCode` is the map's compact form (AtlasMapCode.h), with a map.
void writePage(const Atlas& atlas, const std::string& mapCode,
               std::ostream& out);

}  // namespace atlas

#endif
