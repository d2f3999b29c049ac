// The atlas as JSON, for scripts:
//
//   {"universe": 5000, "home": 1,            (only with a map)
//    "bubbles": [{"entrances": [...], "members": [...], "backDoors": [...],
//                 "unexplored": [...], "exits": [{"from": m, "to": o}, ...],
//                 "bogus": false, "distance": 7}, ...]}
//
// Bubbles in report order; "entrances" with the primary entrance first,
// "members" as the report lists them; "distance" only with a map, null for
// a bubble that cannot be reached from home.
//
// With a map each bubble also has its route, and with an earlier report
// the document has the comparison: see AtlasJsonFields.h.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASJSON_H
#define ZARNOOK_TOOLS_ATLAS_ATLASJSON_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

// Writes the whole document on one line, then a newline.
void writeJson(const Atlas& atlas, std::ostream& out);

}  // namespace atlas

#endif
