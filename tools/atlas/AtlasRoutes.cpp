#include "AtlasRoutes.h"

#include <algorithm>
#include <deque>

#include "AtlasMap.h"

namespace atlas {

namespace {

// A sector's warps out, lowest-numbered first; returns how many. Sorted by
// insertion: for six at most it costs a third of what std::sort does, and
// the search from home sorts every sector it reaches.
int sortedTargets(const QVSector& sector, uint16_t (&targets)[QVSector::kMaxOutWarps]) {
  const int count = sector.outCount();
  for (int k = 0; k < count; ++k) {
    const uint16_t target = sector.outWarp(k).sector;
    int at = k;
    for (; at > 0 && targets[at - 1] > target; --at) targets[at] = targets[at - 1];
    targets[at] = target;
  }
  return count;
}

}  // namespace

HomeRoutes::HomeRoutes(const QVSectorArray& map, uint16_t home, Find find)
    : map_(map),
      home_(home),
      find_(find),
      fromHome_(size_t(map.count()) + 1, kUnreachable),
      parent_(find == Find::kRoutes ? size_t(map.count()) + 1 : 0, 0) {
  searchFromHome();
}

// Breadth-first, each sector's warps taken lowest-numbered first, and each
// sector keeps the first parent that reaches it. By induction on the
// distance, the sectors at each distance leave the queue in the dictionary
// order of their chosen routes, so the first parent to reach a sector ends
// the smallest of its shortest routes. For distances alone the order does
// not matter.
void HomeRoutes::searchFromHome() {
  std::deque<uint16_t> queue{home_};
  fromHome_[home_] = 0;
  auto reach = [&](uint16_t at, uint16_t next) {
    if (fromHome_[next] != kUnreachable) return;
    fromHome_[next] = fromHome_[at] + 1;
    if (!parent_.empty()) parent_[next] = at;
    queue.push_back(next);
  };
  uint16_t targets[QVSector::kMaxOutWarps];
  for (; !queue.empty(); queue.pop_front()) {
    const uint16_t at = queue.front();
    const QVSector& sector = map_.sector(at);
    if (find_ == Find::kRoutes) {
      const int count = sortedTargets(sector, targets);
      for (int k = 0; k < count; ++k) reach(at, targets[k]);
    } else {
      for (int k = 0; k < sector.outCount(); ++k) reach(at, sector.outWarp(k).sector);
    }
  }
}

// Breadth-first from home over the warps reversed: the fewest warps from
// each sector to home. The routes are chosen as they are walked.
void HomeRoutes::searchToHome() const {
  toHome_.assign(size_t(map_.count()) + 1, kUnreachable);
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
  if (toHome_.empty()) searchToHome();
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

void addRoute(const HomeRoutes& routes, BubbleFacts& facts) {
  const uint16_t entrance = nearestEntrance(routes, facts.bubble->entrances);
  if (entrance == 0) return;
  facts.route = marked(routes, routes.routeFromHome(entrance));
  facts.routeBack = marked(routes, routes.routeToHome(entrance));
}

void addRoutes(const HomeRoutes& routes, std::vector<BubbleFacts>& bubbles) {
  for (BubbleFacts& facts : bubbles) addRoute(routes, facts);
}

}  // namespace atlas
