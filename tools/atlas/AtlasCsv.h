// The atlas as CSV (RFC 4180), for spreadsheets: a header row, then one
// row a bubble in report order with the JSON's fields,
//
//   entrances,members,backDoors,unexplored,exits,bogus
//   [,distance,mapDisagrees,route,routeOneWay,routeBack,routeBackOneWay]
//   [,change,why]
//
// the map's columns only with a map, the comparison's only with an earlier
// report. Lists are joined by spaces (an exit as "from>to"), a route's
// sectors too, empty where the JSON has null; bogus and mapDisagrees
// "true" or "false", distance empty for a bubble that cannot be reached;
// why's reasons joined by "; ". With an earlier report, each lost bubble
// follows as a row of its own whose change is "lost", with its entrances,
// members, back doors and why. Rows end with CR LF; a field holding a
// comma or a quote is quoted, its quotes doubled. Written bubble by
// bubble, so that none need be held.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASCSV_H
#define ZARNOOK_TOOLS_ATLAS_ATLASCSV_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

class CsvWriter {
 public:
  // Writes the header row for `atlas` (with its map or not, compared or
  // not).
  CsvWriter(const Atlas& atlas, std::ostream& out);
  void add(const BubbleFacts& facts);
  // Writes the lost bubbles' rows, known once every bubble is.
  void finish();

 private:
  const Atlas& atlas_;  // read again at finish()
  std::ostream& out_;
};

}  // namespace atlas

#endif
