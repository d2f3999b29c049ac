#include "AtlasPage.h"

#include <nlohmann/json.hpp>
#include <string>

#include "AtlasJsonFields.h"

namespace atlas {

namespace {

// The page around the data: kPageTemplate, made at build time from
// page/atlas.html, holds the marker where the data goes.
#include "AtlasPageTemplate.inc"

constexpr const char* kDataMarker = "@ATLAS_DATA@";

using Json = nlohmann::ordered_json;

enum WarpKind { kTwoWay = 0, kOneWayOut = 1, kToEntrance = 2, kToUnexplored = 3,
                kOneWayIn = 4 };

int kindOf(report::WarpMark mark) {
  switch (mark) {
    case report::WarpMark::OneWay:
      return kOneWayOut;
    case report::WarpMark::Entrance:
      return kToEntrance;
    case report::WarpMark::Unexplored:
      return kToUnexplored;
    default:
      return kTwoWay;
  }
}

int code(Sector s, int kind) { return int(s) * 8 + kind; }

Json bubbleData(const BubbleFacts& facts, bool compared) {
  const report::Bubble& bubble = *facts.bubble;
  report::SectorSet backDoors;
  for (Sector s : bubble.backDoors) backDoors.insert(s);
  Json members = Json::array();
  for (Sector s : bubble.members)
    members.push_back(backDoors.contains(s) ? -int(s) : int(s));
  Json lines = Json::array();
  for (const report::SectorLine& line : bubble.lines) {
    Json warps = Json::array({line.sector});
    for (Sector source : line.oneWayIn) warps.push_back(code(source, kOneWayIn));
    for (const report::OutWarp& warp : line.out)
      warps.push_back(code(warp.target, kindOf(warp.mark)));
    lines.push_back(std::move(warps));
  }
  Json exits = Json::array();
  for (const Exit& exit : facts.exits) {
    exits.push_back(exit.from);
    exits.push_back(exit.to);
  }
  Json data = Json::array({bubble.entrances, members, lines, facts.unexplored,
                           exits, bubble.bogus ? 1 : 0,
                           facts.distance ? Json(*facts.distance) : Json(nullptr),
                           facts.mapDisagrees ? 1 : 0});
  if (compared) addChangeFields(facts, data);
  return data;
}

// Replaces each '<' with its JSON escape, so that nothing in the data (a
// report named "x<!--<script>.lst", say) can end the script element early
// or put the browser's parser into a state where it swallows the page's own
// script; and the line and paragraph separators, which some parsers take
// for ends of lines.
void escapeForScript(std::string& text) {
  // Each kind of byte is looked for with find (a memchr), so that the
  // numbers of the bubbles, where neither occurs, cost one quick pass.
  const size_t none = std::string::npos;
  size_t less = text.find('<'), wide = text.find('\xE2');
  if (less == none && wide == none) return;
  std::string escaped;
  size_t done = 0;
  while (less != none || wide != none) {
    const size_t at = std::min(less, wide);
    const char* replacement =
        at == less                                 ? "\\u003c"
        : text.compare(at, 3, "\xE2\x80\xA8") == 0 ? "\\u2028"
        : text.compare(at, 3, "\xE2\x80\xA9") == 0 ? "\\u2029"
                                                   : nullptr;
    if (replacement != nullptr) {
      escaped.append(text, done, at - done);
      escaped += replacement;
      done = at + (at == less ? 1 : 3);
    }
    if (at == less)
      less = text.find('<', at + 1);
    else
      wide = text.find('\xE2', at + 1);
  }
  escaped.append(text, done, none);
  text.swap(escaped);
}

// The data as JSON that is safe inside a script element, one bubble to a
// line.
std::string pageData(const Atlas& atlas, const std::string& mapCode) {
  Json head = {{"report", atlas.reportName},
               {"universe", atlas.hasMap ? Json(atlas.universe) : Json()},
               {"home", atlas.hasMap ? Json(atlas.home) : Json()},
               {"map", atlas.hasMap ? Json(mapCode) : Json()}};
  if (atlas.compared) addComparisonFields(atlas, head);
  std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.pop_back();  // the closing brace
  text += ",\"bubbles\":[";
  const char* separator = "\n";
  for (const BubbleFacts& facts : atlas.bubbles) {
    text += separator;
    text += bubbleData(facts, atlas.compared).dump();
    separator = ",\n";
  }
  text += "]}";
  escapeForScript(text);
  return text;
}

}  // namespace

void writePage(const Atlas& atlas, const std::string& mapCode,
               std::ostream& out) {
  const std::string page = kPageTemplate;
  const size_t marker = page.find(kDataMarker);
  out << page.substr(0, marker) << pageData(atlas, mapCode)
      << page.substr(marker + std::string(kDataMarker).size());
}

}  // namespace atlas
