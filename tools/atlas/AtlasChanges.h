// What changed between two explorations of a universe: the bubbles of the
// earlier report matched with those of the later one, each later bubble
// new, unchanged or changed, each earlier one left without a counterpart
// lost, and, given the maps of both, why: the warps found or gone that
// touch the bubble, and what the map as a whole gained and lost.
//
// Matching, in two rounds:
//  1. Bubbles with the same set of entrances are counterparts; of several
//     earlier bubbles with one set, the first in the report goes with the
//     first later one, and so on.
//  2. Of the rest, a later bubble L and an earlier bubble E may pair when
//     they share at least half of the sectors that either holds: 2 x
//     |L and E| >= |L or E|, entrances counted as sectors. Pairs are made
//     in decreasing order of that share |L and E| / |L or E|, then of
//     |L and E|, then by L's place in its report, then by E's, each bubble
//     taking part in one pair at most.
// A pair is unchanged when the two bubbles have the same entrances,
// members, back doors, real exits and unexplored sectors and are both
// bogus or both not; otherwise the later bubble is changed.
#ifndef ZARNOOK_TOOLS_ATLAS_ATLASCHANGES_H
#define ZARNOOK_TOOLS_ATLAS_ATLASCHANGES_H

#include <ostream>
#include <string>
#include <vector>

#include "AtlasBubbles.h"
#include "map/QVSector.h"

namespace atlas {

// Compares `atlas`'s bubbles with the earlier report's, `before`, and fills
// in the comparison: each bubble's change and why, the lost bubbles, and,
// when both maps are given (else null), the map's changes.
//
// A changed bubble's reasons are, in this order: what its report records
// gained or lost ("members gained: 13, 14", "real exits lost: 12 → 30",
// "sectors now explored: 12", "now bogus", ...), then, with both maps, the
// warps found or gone that touch its sectors, earlier or later: "warp 12 →
// 30 found: a real exit", "warp 11 – 40 found: a second way in", "... at an
// entrance", "... inside the bubble"; and the warps of a sector a real exit
// leads to when it had none before or has none now ("... beyond a real
// exit": the search takes such a sector for a dead end that may lead
// anywhere). Each is judged against the earlier bubble with the later
// one's members added (a warp to a member gained is inside), or, when it
// touches none of those, against the later bubble. Found before gone, then
// real exits, ways in, entrances, inside, beyond, then by sector. A new or
// lost bubble's reasons are those warps alone, judged against it, or "no
// warp around it changed" (the searches may have been set otherwise).
void compareWith(const std::vector<report::Bubble>& before,
                 const QVSectorArray* mapBefore, const QVSectorArray* mapAfter,
                 Atlas& atlas);

// The comparison for a person at a terminal: a line of counts, with both
// maps a line of the map's changes, then one line per lost, changed and
// new bubble, in that order, each group largest first, then by primary
// entrance: "lost     TITLE: REASON; REASON".
void writeChanges(const Atlas& atlas, const std::string& previousName,
                  std::ostream& out);

}  // namespace atlas

#endif
