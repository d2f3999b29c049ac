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
// home.
//
// With a map each bubble also has its route, and with an earlier report
// the document has the comparison: see AtlasJsonFields.h. The document is
// written bubble by bubble, so that none need be held.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASJSON_H
#define ZARNOOK_TOOLS_ATLAS_ATLASJSON_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

// Writes the whole document on one line, then a newline: the head of
// `atlas` (its own bubbles are not written) at once, each bubble given to
// add(), and at finish() the end, with the comparison's fields when
// `atlas` has them (they are known only once every bubble is).
class JsonWriter {
 public:
  JsonWriter(const Atlas& atlas, std::ostream& out);
  void add(const BubbleFacts& facts);
  void finish();

 private:
  const Atlas& atlas_;  // read again at finish()
  std::ostream& out_;
  bool first_ = true;
};

}  // namespace atlas

#endif
