/*
 * Turns a report's bubble into the facts the atlas shows. One pass over its detail lines gathers
 * the sectors that unexplored-marked warps lead to, and the one-way warps that leave the bubble
 * from non-entrance lines. The nearest reachable entrance then sets the distance. describeBubbles
 * does this for each bubble in report order.
 */
#include "AtlasBubbles.h"

#include "AtlasMap.h"

namespace atlas {

BubbleFacts describeBubble(const report::Bubble& bubble,
                           const std::vector<int>& warpsFromHome) {
  BubbleFacts facts;
  facts.bubble = &bubble;
  report::SectorSet entrances;
  for (Sector s : bubble.entrances) entrances.insert(s);
  report::SectorSet inBubble = entrances;
  for (Sector s : bubble.members) inBubble.insert(s);
  report::SectorSet marked;
  for (const report::SectorLine& line : bubble.lines) {
    // Any line whose sector is not an entrance counts as a member's line, and only those lines can
    // yield exits.
    const bool member = !entrances.contains(line.sector);
    for (const report::OutWarp& warp : line.out) {
      if (warp.mark == report::WarpMark::Unexplored) marked.insert(warp.target);
      if (member && warp.mark == report::WarpMark::OneWay &&
          !inBubble.contains(warp.target))
        facts.exits.push_back({line.sector, warp.target});
    }
  }
  for (const std::vector<Sector>* list : {&bubble.entrances, &bubble.members})
    for (Sector s : *list)
      if (marked.contains(s)) facts.unexplored.push_back(s);

  for (Sector entrance : bubble.entrances) {
    // An empty table, meaning there is no map, skips every entrance, so the distance stays empty.
    if (entrance >= warpsFromHome.size()) continue;
    const int warps = warpsFromHome[entrance];
    // Entrances at 4 warps, unreachable, and 2 warps give a distance of 2.
    if (warps != kUnreachable && (!facts.distance || warps < *facts.distance))
      facts.distance = warps;
  }
  return facts;
}

std::vector<BubbleFacts> describeBubbles(
    const std::vector<report::Bubble>& bubbles,
    const std::vector<int>& warpsFromHome) {
  std::vector<BubbleFacts> all;
  all.reserve(bubbles.size());
  for (const report::Bubble& bubble : bubbles)
    all.push_back(describeBubble(bubble, warpsFromHome));
  return all;
}

}  // namespace atlas
