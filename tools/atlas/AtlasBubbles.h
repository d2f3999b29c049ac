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

struct BubbleFacts {
  const report::Bubble* bubble = nullptr;
  // Members and entrances that a detail line shows as "[n]", in the order
  // of the bubble's list (entrances first).
  std::vector<Sector> unexplored;
  // In the order of the detail lines.
  std::vector<Exit> exits;
  // Fewest warps from home to the nearest entrance; empty when no entrance
  // can be reached (or there is no map).
  std::optional<int> distance;
  // With a map: whether the map links a member with a sector outside the
  // bubble by a warp its detail line does not show (see mapDisagrees).
  bool mapDisagrees = false;
};

// Everything the atlas's outputs show.
struct Atlas {
  std::string reportName;  // as given; "-" for standard input
  std::vector<BubbleFacts> bubbles;
  bool hasMap = false;
  uint16_t universe = 0;  // with a map: the universe's size
  uint16_t home = 0;      // with a map: where distances are counted from
};

// The facts of one bubble, its distance from `warpsFromHome` as below.
BubbleFacts describeBubble(const report::Bubble& bubble,
                           const std::vector<int>& warpsFromHome);

// The facts of every bubble, in report order. `warpsFromHome` is indexed by
// sector number (see warpsFrom); when empty there is no map and no bubble
// has a distance.
std::vector<BubbleFacts> describeBubbles(
    const std::vector<report::Bubble>& bubbles,
    const std::vector<int>& warpsFromHome);

}  // namespace atlas

#endif
