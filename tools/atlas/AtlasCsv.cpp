/*
 * Writes the atlas as CSV: the constructor writes the header, add() one row per bubble, finish()
 * the lost bubbles' rows. Each optional column group is written under the same test as in the
 * header, so every row keeps the header's column count. Only the why field can need quoting, since
 * joined numbers hold no comma or quote.
 */
#include "AtlasCsv.h"

#include <string>
#include <vector>

#include "AtlasJsonFields.h"

namespace atlas {

namespace {

// Sectors as decimal numbers separated by single spaces; an empty list gives an empty field.
std::string joined(const std::vector<Sector>& sectors) {
  std::string text;
  for (Sector s : sectors) {
    if (!text.empty()) text += ' ';
    text += std::to_string(s);
  }
  return text;
}

// Each exit as from>to, so exits 12→30 and 14→31 give "12>30 14>31".
std::string joined(const std::vector<Exit>& exits) {
  std::string text;
  for (const Exit& exit : exits) {
    if (!text.empty()) text += ' ';
    text += std::to_string(exit.from) + ">" + std::to_string(exit.to);
  }
  return text;
}

// A route's one-way steps are shown only with the route (an empty route
// has none, as the JSON's null has none).
std::string routeFields(const Route& route) {
  // Two fields, the sectors then the one-way steps; an empty route gives "," and so two empty
  // fields.
  return joined(route.sectors) + ',' + joined(route.oneWayFrom);
}

// The reasons joined by "; ", quoted as a field that holds commas or
// quotes must be.
std::string reasons(const std::vector<Reason>& why) {
  std::string text;
  for (const Reason& reason : why)
    text += (text.empty() ? "" : "; ") + reason.text();
  // Quoting only when needed: a text say "hi" becomes "say ""hi""", its quotes doubled and the
  // whole wrapped.
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

const char* truth(bool value) { return value ? "true" : "false"; }

}  // namespace

CsvWriter::CsvWriter(const Atlas& atlas, std::ostream& out)
    : atlas_(atlas), out_(out) {
  out_ << "entrances,members,backDoors,unexplored,exits,bogus"
       << (atlas.hasMap ? ",distance,mapDisagrees,route,routeOneWay,routeBack,"
                          "routeBackOneWay"
                        : "")
       << (atlas.compared ? ",change,why" : "") << "\r\n";
}

void CsvWriter::add(const BubbleFacts& facts) {
  const report::Bubble& bubble = *facts.bubble;
  out_ << joined(bubble.entrances) << ',' << joined(bubble.members) << ','
       << joined(bubble.backDoors) << ',' << joined(facts.unexplored) << ','
       << joined(facts.exits) << ',' << truth(bubble.bogus);
  // Six fields: distance, mapDisagrees and two for each route, with distance empty when it has no
  // value.
  if (atlas_.hasMap)
    out_ << ',' << (facts.distance ? std::to_string(*facts.distance) : "")
         << ',' << truth(facts.mapDisagrees) << ',' << routeFields(facts.route)
         << ',' << routeFields(facts.routeBack);
  if (atlas_.compared)
    out_ << ',' << changeName(facts.change) << ',' << reasons(facts.why);
  out_ << "\r\n";
}

void CsvWriter::finish() {
  for (const LostBubble& lost : atlas_.lost) {
    const report::Bubble& bubble = lost.bubble;
    // The three empty fields after backDoors stand for unexplored, exits and bogus, and the six
    // for the map's columns, so "lost" lands in the change column.
    out_ << joined(bubble.entrances) << ',' << joined(bubble.members) << ','
         << joined(bubble.backDoors) << ",,," << (atlas_.hasMap ? ",,,,,," : "")
         << ",lost," << reasons(lost.why) << "\r\n";
  }
}

}  // namespace atlas
