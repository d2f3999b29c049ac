/*
 * Streams the JSON document in pieces cut from dumps: the constructor writes the head without its
 * closing brace and opens the bubbles array, add() appends each bubble object, and finish() closes
 * the array, adds the comparison's fields without their braces, and closes the document. Calls
 * must come in that order.
 */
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
    json["mapDisagrees"] = facts.mapDisagrees;
    addRouteFields(facts, json);
  }
  if (atlas.compared) addChangeFields(facts, json);
  return json;
}

}  // namespace

// The document as nlohmann::json writes it whole, a piece at a time: the
// head's members, then the bubbles' array, each bubble dumped alone.
JsonWriter::JsonWriter(const Atlas& atlas, std::ostream& out)
    : atlas_(atlas), out_(out) {
  Json head = Json::object();
  if (atlas.hasMap) {
    head["universe"] = atlas.universe;
    head["home"] = atlas.home;
  }
  std::string text = head.dump();
  // With no map the head dumps as "{}", leaving "{" before "bubbles".
  text.pop_back();  // the closing brace
  out_ << text << (atlas.hasMap ? "," : "") << "\"bubbles\":[";
}

void JsonWriter::add(const BubbleFacts& facts) {
  // A comma precedes every bubble but the first.
  out_ << (first_ ? "" : ",") << bubbleJson(facts, atlas_).dump();
  first_ = false;
}

void JsonWriter::finish() {
  out_ << ']';
  if (atlas_.compared) {
    Json tail = Json::object();
    addComparisonFields(atlas_, tail);
    const std::string text = tail.dump();
    // The leading comma joins the tail's members after the array; addComparisonFields always sets
    // "lost", so the dump is never "{}".
    out_ << ',' << text.substr(1, text.size() - 2);  // without its braces
  }
  out_ << "}\n";
}

}  // namespace atlas
