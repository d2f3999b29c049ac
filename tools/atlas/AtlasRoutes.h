// Shortest routes over a map between one home sector and every other
// sector, both ways, following warps in their direction only.
//
// Of several shortest routes from A to B, the one chosen is the smallest in
// dictionary order of its sectors read from A: the lowest-numbered second
// sector that still lies on a shortest route, then the lowest third, and so
// on. The same rule holds for the routes from home and for the routes back,
// so anyone with the map (the page's script included) finds the same ones.
//
// All of it comes from two breadth-first searches made once: one from home
// over the warps, one from home over the warps reversed, made only when a
// way back is first asked for.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASROUTES_H
#define ZARNOOK_TOOLS_ATLAS_ATLASROUTES_H

#include <cstdint>
#include <vector>

#include "AtlasBubbles.h"
#include "map/QVSector.h"

namespace atlas {

using Path = std::vector<uint16_t>;  // its start, ..., its end

class HomeRoutes {
 public:
  // What is asked for: the distances alone (a plainer search, and no route
  // may be asked for), or the routes too.
  enum class Find { kDistances, kRoutes };

  // Searches `map` from and to `home` (1 to the map's count). The map must
  // outlive this object and stay unchanged.
  HomeRoutes(const QVSectorArray& map, uint16_t home, Find find = Find::kRoutes);

  uint16_t home() const { return home_; }

  // The fewest warps from home to each sector, kUnreachable (AtlasMap.h)
  // where none leads; indexed by sector number, entry 0 unused.
  const std::vector<int>& distancesFromHome() const { return fromHome_; }

  // The chosen shortest route from home to `to`, and from `from` back to
  // home; empty when there is none. A route from home to home is {home}.
  Path routeFromHome(uint16_t to) const;
  Path routeToHome(uint16_t from) const;

  // Whether a step from `from` to `to` is one-way: the map has no warp
  // from `to` back to `from`.
  bool isOneWay(uint16_t from, uint16_t to) const;

 private:
  void searchFromHome();
  void searchToHome() const;

  const QVSectorArray& map_;
  uint16_t home_;
  Find find_;
  std::vector<int> fromHome_;      // by sector
  std::vector<uint16_t> parent_;   // the sector before it on its route
  mutable std::vector<int> toHome_;  // the fewest warps to home, by sector
};

// Gives the bubble of `facts` its route from home to its nearest entrance
// (of equally near ones, the lowest-numbered) and the way back from that
// entrance to home, each with its one-way steps; both stay empty when no
// entrance can be reached from home, the way back alone when home cannot
// be reached from the entrance. addRoutes() does it for each bubble.
void addRoute(const HomeRoutes& routes, BubbleFacts& facts);
void addRoutes(const HomeRoutes& routes, std::vector<BubbleFacts>& bubbles);

}  // namespace atlas

#endif
