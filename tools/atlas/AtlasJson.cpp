#include "AtlasJson.h"

#include <nlohmann/json.hpp>

#include "AtlasJsonFields.h"

namespace atlas {

namespace {

using Json = nlohmann::ordered_json;

Json bubbleJson(const BubbleFacts& facts, const Atlas& atlas) {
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
  if (atlas.hasMap) {
    json["distance"] = facts.distance ? Json(*facts.distance) : Json(nullptr);
    addRouteFields(facts, json);
  }
  if (atlas.compared) addChangeFields(facts, json);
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
    bubbles.push_back(bubbleJson(facts, atlas));
  if (atlas.compared) addComparisonFields(atlas, document);
  out << document.dump() << '\n';
}

}  // namespace atlas
