// The atlas's JSON fields for routes and for the comparison with an earlier
// report, which AtlasJson adds to each bubble and to the document:
//
//   with a map, to each bubble:
//     "route": [home, ..., entrance] or null,  "routeOneWay": [...] or null,
//     "routeBack": [entrance, ..., home] or null, "routeBackOneWay": ...
//   with an earlier report, to each bubble:
//     "change": "new", "unchanged" or "changed",  "why": ["...", ...]
//   and after the bubbles:
//     "lost": [{"entrances": [...], "members": [...], "backDoors": [...],
//               "why": [...]}, ...],
//     "mapChanges": {"sectorsExplored": n, "warpsAdded": n,
//                    "warpsRemoved": n}                  (with both maps)
//
// A route's one-way steps are named by the sectors they leave. Given an
// array (the page's compact form of a bubble), addChangeFields appends the
// change and the why to it instead.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASJSONFIELDS_H
#define ZARNOOK_TOOLS_ATLAS_ATLASJSONFIELDS_H

#include <nlohmann/json.hpp>

#include "AtlasBubbles.h"

namespace atlas {

// "new", "unchanged" or "changed".
const char* changeName(Change change);

void addRouteFields(const BubbleFacts& facts, nlohmann::ordered_json& bubble);
void addChangeFields(const BubbleFacts& facts, nlohmann::ordered_json& bubble);
void addComparisonFields(const Atlas& atlas, nlohmann::ordered_json& document);

}  // namespace atlas

#endif
