// The atlas as JSON, for scripts:
//
//   {"universe": 5000, "home": 1,            (only with a map)
//    "bubbles": [{"entrances": [...], "members": [...], "backDoors": [...],
//                 "unexplored": [...], "exits": [{"from": m, "to": o}, ...],
//                 "bogus": false, "distance": 7,
//                 "mapDisagrees": false}, ...]}
//
// Bubbles in report order; "entrances" with the primary entrance first,
// "members" as the report lists them; "distance" and "mapDisagrees" only
// with a map, "distance" null for a bubble that cannot be reached from
// home. The document is written bubble by bubble, so that none need be
// held.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASJSON_H
#define ZARNOOK_TOOLS_ATLAS_ATLASJSON_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

// Writes the whole document on one line, then a newline: the head of
// `atlas` (its own bubbles are not written) at once, each bubble given to
// add(), and the end at finish().
class JsonWriter {
 public:
  JsonWriter(const Atlas& atlas, std::ostream& out);
  void add(const BubbleFacts& facts);
  void finish();

 private:
  std::ostream& out_;
  bool hasMap_;
  bool first_ = true;
};

}  // namespace atlas

#endif
