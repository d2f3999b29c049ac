// The atlas as CSV (RFC 4180), for spreadsheets: a header row, then one
// row a bubble in report order with the JSON's fields,
//
//   entrances,members,backDoors,unexplored,exits,bogus[,distance,mapDisagrees]
//
// lists joined by spaces (an exit as "from>to"), bogus and mapDisagrees
// "true" or "false", distance empty for a bubble that cannot be reached;
// the last two columns only with a map. Rows end with CR LF. No field can
// hold a comma, a quote or a line break, so none needs quoting. Written
// bubble by bubble, so that none need be held.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASCSV_H
#define ZARNOOK_TOOLS_ATLAS_ATLASCSV_H

#include <ostream>

#include "AtlasBubbles.h"

namespace atlas {

class CsvWriter {
 public:
  // Writes the header row for `atlas` (with its map or not).
  CsvWriter(const Atlas& atlas, std::ostream& out);
  void add(const BubbleFacts& facts);

 private:
  std::ostream& out_;
  bool hasMap_;
};

}  // namespace atlas

#endif
