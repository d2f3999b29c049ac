#include "AtlasJson.h"

#include <nlohmann/json.hpp>

namespace atlas {

namespace {

using Json = nlohmann::ordered_json;

Json bubbleJson(const BubbleFacts& facts, bool hasMap) {
  const report::Bubble& bubble = *facts.bubble;
  Json exits = Json::array();
  for (const Exit& exit : facts.exits)
    exits.push_back({{"from", exit.from}, {"to", exit.to}});
  Json json = {{"entrances", bubble.entrances},
               {"members", bubble.members},
               {"backDoors", bubble.backDoors},
               {"unexplored", facts.unexplored},
               {"exits", exits},
               {"bogus", bubble.bogus}};
  if (hasMap) {
    json["distance"] = facts.distance ? Json(*facts.distance) : Json(nullptr);
    json["mapDisagrees"] = facts.mapDisagrees;
  }
  return json;
}

}  // namespace

// The document as nlohmann::json writes it whole, a piece at a time: the
// head's members, then the bubbles' array, each bubble dumped alone.
JsonWriter::JsonWriter(const Atlas& atlas, std::ostream& out)
    : out_(out), hasMap_(atlas.hasMap) {
  Json head = Json::object();
  if (atlas.hasMap) {
    head["universe"] = atlas.universe;
    head["home"] = atlas.home;
  }
  std::string text = head.dump();
  text.pop_back();  // the closing brace
  out_ << text << (atlas.hasMap ? "," : "") << "\"bubbles\":[";
}

void JsonWriter::add(const BubbleFacts& facts) {
  out_ << (first_ ? "" : ",") << bubbleJson(facts, hasMap_).dump();
  first_ = false;
}

void JsonWriter::finish() { out_ << "]}\n"; }

}  // namespace atlas
