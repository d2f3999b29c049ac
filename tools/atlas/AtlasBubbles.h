// What the atlas shows of each bubble beyond the report's own record: which
// of its sectors the report marks unexplored, its real exits (one-way warps
// from a member to a sector outside the bubble, as opposed to back doors
// whose one-way warps lead only to other members), and, with a map, its
// distance from home and whether the map still agrees with the report.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASBUBBLES_H
#define ZARNOOK_TOOLS_ATLAS_ATLASBUBBLES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BubbleReport.h"

namespace atlas {

using report::Sector;

struct Exit {
  Sector from;  // a member
  Sector to;    // a sector outside the bubble
};

// A way over the map, its start first; empty when there is none. The
// one-way steps are named by the sectors they leave.
struct Route {
  std::vector<Sector> sectors;
  std::vector<Sector> oneWayFrom;
};

// How a bubble compares with the earlier report's (see AtlasChanges.h).
enum class Change { New, Unchanged, Changed };

// One reason why a bubble changed: a heading and the things it lists, as in
// "members gained: 13, 14"; a warp's reason is all heading.
struct Reason {
  std::string heading;
  std::vector<std::string> items;

  // The heading, then ": " and the items separated by ", " if any.
  std::string text() const {
    std::string text = heading;
    for (size_t i = 0; i < items.size(); ++i)
      text += (i == 0 ? ": " : ", ") + items[i];
    return text;
  }
};

struct BubbleFacts {
  const report::Bubble* bubble = nullptr;
  // Members and entrances that a detail line shows as "[n]", in the order
  // of the bubble's list (entrances first).
  std::vector<Sector> unexplored;
  // In the order of the detail lines.
  std::vector<Exit> exits;
  // With an earlier report: how it compares, and why it changed.
  Change change = Change::New;
  std::vector<Reason> why;
  // Fewest warps from home to the nearest entrance; empty when no entrance
  // can be reached (or there is no map).
  std::optional<int> distance;
  // With a map (see AtlasRoutes.h): the route from home to the nearest
  // entrance and the way back from it to home.
  Route route;
  Route routeBack;
  // With a map: whether the map links a member with a sector outside the
  // bubble by a warp its detail line does not show (see mapDisagrees).
  bool mapDisagrees = false;
};

// A bubble of the earlier report with no counterpart in the new one.
struct LostBubble {
  report::Bubble bubble;
  std::vector<Reason> why;
};

// What the later map has that the earlier had not, and the other way.
// Warps are counted one way at a time: a two-way warp is two.
struct MapChanges {
  unsigned sectorsExplored = 0;  // explored now and not before
  unsigned warpsAdded = 0;
  unsigned warpsRemoved = 0;
};

// Everything the atlas's outputs show.
struct Atlas {
  std::string reportName;  // as given; "-" for standard input
  std::vector<BubbleFacts> bubbles;
  bool hasMap = false;
  uint16_t universe = 0;  // with a map: the universe's size
  uint16_t home = 0;      // with a map: where distances are counted from
  // With an earlier report (see AtlasChanges.h):
  bool compared = false;
  std::vector<LostBubble> lost;          // in its order
  std::optional<MapChanges> mapChanges;  // with both maps
};

// The facts of one bubble, its distance from `warpsFromHome` as below.
BubbleFacts describeBubble(const report::Bubble& bubble,
                           const std::vector<int>& warpsFromHome);

// The facts of every bubble, in report order. `warpsFromHome` is indexed by
// sector number (see HomeRoutes); when empty there is no map and no bubble
// has a distance.
std::vector<BubbleFacts> describeBubbles(
    const std::vector<report::Bubble>& bubbles,
    const std::vector<int>& warpsFromHome);

}  // namespace atlas

#endif
