/*
 * Builds the optional JSON fields of bubbles and of the document: route lists or null, a bubble's
 * change and its reasons as an array of texts, and the lost bubbles and map changes that follow
 * the bubbles.
 */
#include "AtlasJsonFields.h"

namespace atlas {

namespace {

using Json = nlohmann::ordered_json;

Json orNull(const Route& route, const std::vector<Sector>& list) {
  // Null is chosen by the route's sectors, not by `list`: a route with no one-way steps gives []
  // for them, an empty route gives null for both.
  return route.sectors.empty() ? Json(nullptr) : Json(list);
}

Json reasons(const std::vector<Reason>& why) {
  Json texts = Json::array();
  for (const Reason& reason : why) texts.push_back(reason.text());
  return texts;
}

}  // namespace

const char* changeName(Change change) {
  switch (change) {
    case Change::Unchanged:
      return "unchanged";
    case Change::Changed:
      return "changed";
    // Any value other than Unchanged and Changed is written as "new".
    default:
      return "new";
  }
}

void addRouteFields(const BubbleFacts& facts, Json& bubble) {
  bubble["route"] = orNull(facts.route, facts.route.sectors);
  bubble["routeOneWay"] = orNull(facts.route, facts.route.oneWayFrom);
  bubble["routeBack"] = orNull(facts.routeBack, facts.routeBack.sectors);
  bubble["routeBackOneWay"] = orNull(facts.routeBack, facts.routeBack.oneWayFrom);
}

void addChangeFields(const BubbleFacts& facts, Json& bubble) {
  // The compact form takes the change, then the why array, as its last two elements.
  if (bubble.is_array()) {
    bubble.push_back(changeName(facts.change));
    bubble.push_back(reasons(facts.why));
    return;
  }
  bubble["change"] = changeName(facts.change);
  bubble["why"] = reasons(facts.why);
}

void addComparisonFields(const Atlas& atlas, Json& document) {
  // "lost" is set even when no bubble was lost, so a compared document always has it.
  Json& lost = document["lost"] = Json::array();
  for (const LostBubble& old : atlas.lost)
    lost.push_back({{"entrances", old.bubble.entrances},
                    {"members", old.bubble.members},
                    {"backDoors", old.bubble.backDoors},
                    {"why", reasons(old.why)}});
  // The map's changes are written only when the atlas holds them.
  if (!atlas.mapChanges) return;
  document["mapChanges"] = {{"sectorsExplored", atlas.mapChanges->sectorsExplored},
                            {"warpsAdded", atlas.mapChanges->warpsAdded},
                            {"warpsRemoved", atlas.mapChanges->warpsRemoved}};
}

}  // namespace atlas
