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
  if (hasMap)
    json["distance"] = facts.distance ? Json(*facts.distance) : Json(nullptr);
  return json;
}

}  // namespace

void writeJson(const Atlas& atlas, std::ostream& out) {
  Json document = Json::object();
  if (atlas.hasMap) {
    document["universe"] = atlas.universe;
    document["home"] = atlas.home;
  }
  Json& bubbles = document["bubbles"] = Json::array();
  for (const BubbleFacts& facts : atlas.bubbles)
    bubbles.push_back(bubbleJson(facts, atlas.hasMap));
  out << document.dump() << '\n';
}

}  // namespace atlas
