#include "AtlasBubbles.h"

#include <algorithm>
#include <set>

#include "AtlasMap.h"

namespace atlas {

namespace {

bool contains(const std::vector<Sector>& list, Sector s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

BubbleFacts describe(const report::Bubble& bubble,
                     const std::vector<int>& warpsFromHome) {
  BubbleFacts facts;
  facts.bubble = &bubble;
  auto inBubble = [&](Sector s) {
    return contains(bubble.entrances, s) || contains(bubble.members, s);
  };
  std::set<Sector> marked;
  for (const report::SectorLine& line : bubble.lines) {
    const bool member = !contains(bubble.entrances, line.sector);
    for (const report::OutWarp& warp : line.out) {
      if (warp.mark == report::WarpMark::Unexplored) marked.insert(warp.target);
      if (member && warp.mark == report::WarpMark::OneWay &&
          !inBubble(warp.target))
        facts.exits.push_back({line.sector, warp.target});
    }
  }
  for (const std::vector<Sector>* list : {&bubble.entrances, &bubble.members})
    for (Sector s : *list)
      if (marked.count(s) != 0) facts.unexplored.push_back(s);

  for (Sector entrance : bubble.entrances) {
    if (entrance >= warpsFromHome.size()) continue;
    const int warps = warpsFromHome[entrance];
    if (warps != kUnreachable && (!facts.distance || warps < *facts.distance))
      facts.distance = warps;
  }
  return facts;
}

}  // namespace

std::vector<BubbleFacts> describeBubbles(
    const std::vector<report::Bubble>& bubbles,
    const std::vector<int>& warpsFromHome) {
  std::vector<BubbleFacts> all;
  all.reserve(bubbles.size());
  for (const report::Bubble& bubble : bubbles)
    all.push_back(describe(bubble, warpsFromHome));
  return all;
}

}  // namespace atlas
