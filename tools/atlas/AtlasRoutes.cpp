#include "AtlasRoutes.h"

#include <algorithm>
#include <deque>

#include "AtlasMap.h"

namespace atlas {

namespace {

// A sector's warps out, lowest-numbered first; returns how many.
int sortedTargets(const QVSector& sector, uint16_t (&targets)[QVSector::kMaxOutWarps]) {
  const int count = sector.outCount();
  for (int k = 0; k < count; ++k) targets[k] = sector.outWarp(k).sector;
  std::sort(targets, targets + count);
  return count;
}

}  // namespace

HomeRoutes::HomeRoutes(const QVSectorArray& map, uint16_t home)
    : map_(map),
      home_(home),
      fromHome_(size_t(map.count()) + 1, kUnreachable),
      parent_(size_t(map.count()) + 1, 0),
      toHome_(size_t(map.count()) + 1, kUnreachable) {
  searchFromHome();
  searchToHome();
}

// Breadth-first, each sector's warps taken lowest-numbered first, and each
// sector keeps the first parent that reaches it. By induction on the
// distance, the sectors at each distance leave the queue in the dictionary
// order of their chosen routes, so the first parent to reach a sector ends
// the smallest of its shortest routes.
void HomeRoutes::searchFromHome() {
  fromHome_[home_] = 0;
  uint16_t targets[QVSector::kMaxOutWarps];
  for (std::deque<uint16_t> queue{home_}; !queue.empty(); queue.pop_front()) {
    const uint16_t at = queue.front();
    const int count = sortedTargets(map_.sector(at), targets);
    for (int k = 0; k < count; ++k) {
      const uint16_t next = targets[k];
      if (fromHome_[next] != kUnreachable) continue;
      fromHome_[next] = fromHome_[at] + 1;
      parent_[next] = at;
      queue.push_back(next);
    }
  }
}

// Breadth-first from home over the warps reversed: the fewest warps from
// each sector to home. The routes are chosen as they are walked.
void HomeRoutes::searchToHome() {
  toHome_[home_] = 0;
  for (std::deque<uint16_t> queue{home_}; !queue.empty(); queue.pop_front()) {
    const uint16_t at = queue.front();
    const QVSector& sector = map_.sector(at);
    for (size_t k = 0; k < sector.inCount(); ++k) {
      const uint16_t source = sector.inWarp(k).sector;
      if (toHome_[source] != kUnreachable) continue;
      toHome_[source] = toHome_[at] + 1;
      queue.push_back(source);
    }
  }
}

Path HomeRoutes::routeFromHome(uint16_t to) const {
  if (to >= fromHome_.size() || fromHome_[to] == kUnreachable) return {};
  Path route(size_t(fromHome_[to]) + 1);
  for (auto step = route.rbegin(); step != route.rend(); ++step) {
    *step = to;
    to = parent_[to];
  }
  return route;
}

// Each step goes to the lowest-numbered sector one warp nearer home: any
// of them still leads home by a shortest route, so the smallest is the
// start of the smallest route.
Path HomeRoutes::routeToHome(uint16_t from) const {
  if (from >= toHome_.size() || toHome_[from] == kUnreachable) return {};
  Path route{from};
  uint16_t targets[QVSector::kMaxOutWarps];
  for (uint16_t at = from; at != home_;) {
    const int count = sortedTargets(map_.sector(at), targets);
    at = *std::find_if(targets, targets + count, [&](uint16_t next) {
      return toHome_[next] == toHome_[at] - 1;
    });
    route.push_back(at);
  }
  return route;
}

bool HomeRoutes::isOneWay(uint16_t from, uint16_t to) const {
  return !map_.sector(to).hasOutWarp(from);
}

namespace {

Route marked(const HomeRoutes& routes, Path path) {
  Route route;
  for (size_t i = 1; i < path.size(); ++i)
    if (routes.isOneWay(path[i - 1], path[i]))
      route.oneWayFrom.push_back(path[i - 1]);
  route.sectors = std::move(path);
  return route;
}

// The lowest-numbered of the entrances nearest home; 0 when none is
// reached.
uint16_t nearestEntrance(const HomeRoutes& routes,
                         const std::vector<Sector>& entrances) {
  const std::vector<int>& distance = routes.distancesFromHome();
  uint16_t nearest = 0;
  for (Sector entrance : entrances) {
    if (entrance >= distance.size() || distance[entrance] == kUnreachable)
      continue;
    if (nearest == 0 || distance[entrance] < distance[nearest] ||
        (distance[entrance] == distance[nearest] && entrance < nearest))
      nearest = entrance;
  }
  return nearest;
}

}  // namespace

void addRoutes(const HomeRoutes& routes, std::vector<BubbleFacts>& bubbles) {
  for (BubbleFacts& facts : bubbles) {
    const uint16_t entrance = nearestEntrance(routes, facts.bubble->entrances);
    if (entrance == 0) continue;
    facts.route = marked(routes, routes.routeFromHome(entrance));
    facts.routeBack = marked(routes, routes.routeToHome(entrance));
  }
}

}  // namespace atlas
