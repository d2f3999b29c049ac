#include "AtlasChanges.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace atlas {

namespace {

using SectorSet = std::vector<Sector>;  // ascending, no repeats

SectorSet asSet(SectorSet sectors) {
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  return sectors;
}

SectorSet sectorsOf(const report::Bubble& bubble) {
  SectorSet all = bubble.entrances;
  all.insert(all.end(), bubble.members.begin(), bubble.members.end());
  return asSet(std::move(all));
}

bool holds(const SectorSet& set, Sector s) {
  return std::binary_search(set.begin(), set.end(), s);
}

template <class T>
std::vector<T> without(const std::vector<T>& from, const std::vector<T>& less) {
  std::vector<T> rest;
  std::set_difference(from.begin(), from.end(), less.begin(), less.end(),
                      std::back_inserter(rest));
  return rest;
}

SectorSet common(const SectorSet& a, const SectorSet& b) {
  SectorSet both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::back_inserter(both));
  return both;
}

// ---- Matching -------------------------------------------------------------

constexpr int kNone = -1;

// Round 1: the same set of entrances, in report order.
void matchByEntrances(const std::vector<report::Bubble>& before,
                      const std::vector<BubbleFacts>& after,
                      std::vector<int>& match, std::vector<bool>& taken) {
  std::map<SectorSet, std::deque<int>> byEntrances;
  for (size_t e = 0; e < before.size(); ++e)
    byEntrances[asSet(before[e].entrances)].push_back(int(e));
  for (size_t l = 0; l < after.size(); ++l) {
    const auto found = byEntrances.find(asSet(after[l].bubble->entrances));
    if (found == byEntrances.end() || found->second.empty()) continue;
    match[l] = found->second.front();
    taken[size_t(match[l])] = true;
    found->second.pop_front();
  }
}

struct Candidate {
  int later;
  int earlier;
  uint64_t shared;
  uint64_t either;

  // The larger share first, then the more sectors shared, then report
  // order.
  bool operator<(const Candidate& other) const {
    const uint64_t mine = shared * other.either;
    const uint64_t theirs = other.shared * either;
    if (mine != theirs) return mine > theirs;
    return std::tie(other.shared, later, earlier) <
           std::tie(shared, other.later, other.earlier);
  }
};

// Round 2: the pairs left that share at least half of their sectors, the
// best first. Shared sectors are counted through an index from each sector
// to the earlier bubbles still free that hold it.
void matchByShare(const std::vector<report::Bubble>& before,
                  const std::vector<BubbleFacts>& after,
                  std::vector<int>& match, std::vector<bool>& taken) {
  std::vector<SectorSet> sets(before.size());
  std::map<Sector, std::vector<int>> holders;
  for (size_t e = 0; e < before.size(); ++e) {
    if (taken[e]) continue;
    sets[e] = sectorsOf(before[e]);
    for (Sector s : sets[e]) holders[s].push_back(int(e));
  }
  std::vector<Candidate> candidates;
  std::vector<uint64_t> shared(before.size(), 0);
  for (size_t l = 0; l < after.size(); ++l) {
    if (match[l] != kNone) continue;
    const SectorSet mine = sectorsOf(*after[l].bubble);
    std::vector<int> touched;
    for (Sector s : mine) {
      const auto found = holders.find(s);
      if (found == holders.end()) continue;
      for (int e : found->second)
        if (shared[size_t(e)]++ == 0) touched.push_back(e);
    }
    for (int e : touched) {
      const uint64_t both = shared[size_t(e)];
      const uint64_t either = mine.size() + sets[size_t(e)].size() - both;
      if (2 * both >= either) candidates.push_back({int(l), e, both, either});
      shared[size_t(e)] = 0;
    }
  }
  std::sort(candidates.begin(), candidates.end());
  for (const Candidate& c : candidates) {
    if (match[size_t(c.later)] != kNone || taken[size_t(c.earlier)]) continue;
    match[size_t(c.later)] = c.earlier;
    taken[size_t(c.earlier)] = true;
  }
}

// ---- What the reports say -------------------------------------------------

std::vector<std::string> listed(const SectorSet& sectors) {
  std::vector<std::string> items;
  for (Sector s : sectors) items.push_back(std::to_string(s));
  return items;
}

using ExitSet = std::vector<std::pair<Sector, Sector>>;

ExitSet exitsOf(const BubbleFacts& facts) {
  ExitSet exits;
  for (const Exit& exit : facts.exits) exits.emplace_back(exit.from, exit.to);
  std::sort(exits.begin(), exits.end());
  exits.erase(std::unique(exits.begin(), exits.end()), exits.end());
  return exits;
}

std::vector<std::string> listed(const ExitSet& exits) {
  std::vector<std::string> items;
  for (const auto& exit : exits)
    items.push_back(std::to_string(exit.first) + " \u2192 " +
                    std::to_string(exit.second));
  return items;
}

template <class Set>
void gainedAndLost(const char* what, const Set& before, const Set& after,
                   std::vector<Reason>& why) {
  const Set gained = without(after, before);
  const Set lost = without(before, after);
  if (!gained.empty()) why.push_back({std::string(what) + " gained", listed(gained)});
  if (!lost.empty()) why.push_back({std::string(what) + " lost", listed(lost)});
}

// The differences between the records of an earlier bubble and its later
// counterpart; none when the bubble is unchanged.
std::vector<Reason> recordChanges(const BubbleFacts& before,
                                  const BubbleFacts& after) {
  const report::Bubble& old = *before.bubble;
  const report::Bubble& now = *after.bubble;
  std::vector<Reason> why;
  gainedAndLost("entrances", asSet(old.entrances), asSet(now.entrances), why);
  gainedAndLost("members", asSet(old.members), asSet(now.members), why);
  gainedAndLost("back doors", asSet(old.backDoors), asSet(now.backDoors), why);
  gainedAndLost("real exits", exitsOf(before), exitsOf(after), why);
  // Only sectors of both bubbles: a sector gained or lost is said so above.
  const SectorSet both = common(sectorsOf(old), sectorsOf(now));
  const SectorSet wasUnexplored = common(asSet(before.unexplored), both);
  const SectorSet isUnexplored = common(asSet(after.unexplored), both);
  const SectorSet explored = without(wasUnexplored, isUnexplored);
  const SectorSet unexplored = without(isUnexplored, wasUnexplored);
  if (!explored.empty()) why.push_back({"sectors now explored", listed(explored)});
  if (!unexplored.empty())
    why.push_back({"sectors now unexplored", listed(unexplored)});
  if (old.bogus != now.bogus)
    why.push_back({now.bogus ? "now bogus" : "no longer bogus", {}});
  return why;
}

// ---- What the maps say ----------------------------------------------------

bool hasWarp(const QVSectorArray& map, Sector from, Sector to) {
  return from <= map.count() && to <= map.count() &&
         map.loadingSector(from).hasOutWarp(to);
}

// The sectors either map links to `s` by a warp either way.
void addNeighbours(const QVSectorArray& map, Sector s, std::set<Sector>& into) {
  if (s > map.count()) return;
  const QVSector& sector = map.sector(s);
  for (int k = 0; k < sector.outCount(); ++k) into.insert(sector.outWarp(k).sector);
  for (size_t k = 0; k < sector.inCount(); ++k) into.insert(sector.inWarp(k).sector);
}

// Directions of the warps between x and y: 1 for x -> y, 2 for y -> x.
constexpr int kForth = 1;
constexpr int kBack = 2;

int directions(const QVSectorArray& map, Sector x, Sector y) {
  return (hasWarp(map, x, y) ? kForth : 0) | (hasWarp(map, y, x) ? kBack : 0);
}

enum Role { kRealExit, kWayIn, kAtEntrance, kInside, kBeyondExit };

// Why a bubble is new or lost when the maps do not tell: the search that
// wrote one report may have been set otherwise.
constexpr const char* kNoWarpChanged = "no warp around it changed";

const char* const kRoleText[] = {"a real exit", "a second way in",
                                 "at an entrance", "inside the bubble",
                                 "beyond a real exit"};

// One warp found or gone between x, a sector of the bubble, and y.
struct WarpChange {
  bool found;
  Role role;
  Sector x;
  Sector y;
  std::string text;

  bool operator<(const WarpChange& other) const {
    return std::tie(other.found, role, x, y) <
           std::tie(found, other.role, other.x, other.y);
  }
};

// A bubble as a warp is judged against: its sectors, its entrances, and
// the sectors its real exits lead to.
struct Judge {
  SectorSet sectors;
  SectorSet entrances;
  SectorSet beyond;
};

Judge judgeOf(const BubbleFacts& facts) {
  SectorSet beyond;
  for (const Exit& exit : facts.exits) beyond.push_back(exit.to);
  return {sectorsOf(*facts.bubble), asSet(facts.bubble->entrances),
          asSet(std::move(beyond))};
}

// What the bubble makes of warps between x, one of its sectors or else a
// sector its real exits lead to, and y in the directions `changed`.
Role roleOf(const Judge& judge, Sector x, Sector y, int changed) {
  if (!holds(judge.sectors, x)) return kBeyondExit;
  if (holds(judge.sectors, y)) return kInside;
  if (holds(judge.entrances, x)) return kAtEntrance;
  return (changed & kBack) != 0 ? kWayIn : kRealExit;
}

std::string warpText(Sector x, Sector y, int changed) {
  if (changed == (kForth | kBack))
    return "warp " + std::to_string(x) + " \u2013 " + std::to_string(y);
  if (changed == kForth)
    return "warp " + std::to_string(x) + " \u2192 " + std::to_string(y);
  return "warp " + std::to_string(y) + " \u2192 " + std::to_string(x);
}

int outCount(const QVSectorArray& map, Sector s) {
  return s <= map.count() ? map.loadingSector(s).outCount() : 0;
}

// What a warp touches: the judges' sectors, and those their real exits
// lead to that had no warps out in one map and have some in the other (the
// search takes a warp to a sector without warps out for a dead end that
// may lead anywhere).
SectorSet touchedBy(const QVSectorArray& before, const QVSectorArray& after,
                    const std::vector<Judge>& judges) {
  SectorSet touching;
  for (const Judge& judge : judges) {
    touching.insert(touching.end(), judge.sectors.begin(), judge.sectors.end());
    for (Sector s : judge.beyond)
      if ((outCount(before, s) == 0) != (outCount(after, s) == 0)) touching.push_back(s);
  }
  return asSet(std::move(touching));
}

// The warps found or gone between the two maps that touch the judges'
// bubbles, each judged against the first judge that holds one of its ends,
// else the first whose real exits lead to one.
std::vector<Reason> warpChanges(const QVSectorArray& before,
                                const QVSectorArray& after,
                                const std::vector<Judge>& judges) {
  auto judgeOfWarp = [&](Sector s, Sector t) -> const Judge& {
    for (const Judge& j : judges)
      if (holds(j.sectors, s) || holds(j.sectors, t)) return j;
    for (const Judge& j : judges)
      if (holds(j.beyond, s) || holds(j.beyond, t)) return j;
    return judges.front();
  };
  std::set<std::pair<Sector, Sector>> seen;
  std::vector<WarpChange> changes;
  for (Sector s : touchedBy(before, after, judges)) {
    std::set<Sector> neighbours;
    addNeighbours(before, s, neighbours);
    addNeighbours(after, s, neighbours);
    for (Sector t : neighbours) {
      if (!seen.emplace(std::min(s, t), std::max(s, t)).second) continue;
      const Judge& judge = judgeOfWarp(s, t);
      // x is the end inside the bubble, the lower when both are; else the
      // end a real exit leads to.
      Sector x = s, y = t;
      const SectorSet& near = holds(judge.sectors, s) || holds(judge.sectors, t)
                                  ? judge.sectors
                                  : judge.beyond;
      if (!holds(near, x) || (holds(near, y) && y < x)) std::swap(x, y);
      const int was = directions(before, x, y);
      const int is = directions(after, x, y);
      for (const bool found : {true, false}) {
        const int changed = found ? is & ~was : was & ~is;
        if (changed == 0) continue;
        const Role role = roleOf(judge, x, y, changed);
        changes.push_back({found, role, x, y,
                           warpText(x, y, changed) + (found ? " found: " : " gone: ") +
                               kRoleText[role]});
      }
    }
  }
  std::sort(changes.begin(), changes.end());
  std::vector<Reason> why;
  for (WarpChange& change : changes) why.push_back({std::move(change.text), {}});
  return why;
}

// How many of sector s's warps in `one` the map `other` lacks.
unsigned warpsMissing(const QVSectorArray& one, const QVSectorArray& other,
                      Sector s) {
  if (s > one.count()) return 0;
  const QVSector& sector = one.loadingSector(s);
  unsigned missing = 0;
  for (int k = 0; k < sector.outCount(); ++k)
    missing += hasWarp(other, s, sector.outWarp(k).sector) ? 0 : 1;
  return missing;
}

bool explored(const QVSectorArray& map, Sector s) {
  return s <= map.count() && map.loadingSector(s).explored != 0;
}

MapChanges mapChanges(const QVSectorArray& before, const QVSectorArray& after) {
  MapChanges changes;
  const Sector last = std::max(before.count(), after.count());
  for (unsigned s = 1; s <= last; ++s) {
    const Sector sector = Sector(s);
    if (explored(after, sector) && !explored(before, sector))
      ++changes.sectorsExplored;
    changes.warpsAdded += warpsMissing(after, before, sector);
    changes.warpsRemoved += warpsMissing(before, after, sector);
  }
  return changes;
}

}  // namespace

void compareWith(const std::vector<report::Bubble>& before,
                 const QVSectorArray* mapBefore, const QVSectorArray* mapAfter,
                 Atlas& atlas) {
  const std::vector<BubbleFacts> earlier = describeBubbles(before, {});
  std::vector<BubbleFacts>& later = atlas.bubbles;
  std::vector<int> match(later.size(), kNone);
  std::vector<bool> taken(before.size(), false);
  matchByEntrances(before, later, match, taken);
  matchByShare(before, later, match, taken);

  const bool maps = mapBefore != nullptr && mapAfter != nullptr;
  for (size_t l = 0; l < later.size(); ++l) {
    BubbleFacts& facts = later[l];
    facts.why.clear();
    if (match[l] == kNone) {
      facts.change = Change::New;
      if (!maps) continue;
      facts.why = warpChanges(*mapBefore, *mapAfter, {judgeOf(facts)});
      if (facts.why.empty()) facts.why.push_back({kNoWarpChanged, {}});
      continue;
    }
    const BubbleFacts& old = earlier[size_t(match[l])];
    facts.why = recordChanges(old, facts);
    facts.change = facts.why.empty() ? Change::Unchanged : Change::Changed;
    if (!maps || facts.change == Change::Unchanged) continue;
    // The earlier bubble with the later one's members: a warp to a member
    // gained is inside; the later bubble for a warp that touches neither.
    const Judge later = judgeOf(facts);
    Judge grown = judgeOf(old);
    grown.sectors.insert(grown.sectors.end(), facts.bubble->members.begin(),
                         facts.bubble->members.end());
    grown.sectors = asSet(std::move(grown.sectors));
    for (Reason& reason : warpChanges(*mapBefore, *mapAfter, {grown, later}))
      facts.why.push_back(std::move(reason));
  }

  atlas.compared = true;
  atlas.lost.clear();
  for (size_t e = 0; e < before.size(); ++e) {
    if (taken[e]) continue;
    LostBubble lost{before[e], {}};
    if (maps) {
      lost.why = warpChanges(*mapBefore, *mapAfter, {judgeOf(earlier[e])});
      if (lost.why.empty()) lost.why.push_back({kNoWarpChanged, {}});
    }
    atlas.lost.push_back(std::move(lost));
  }
  atlas.mapChanges.reset();
  if (maps) atlas.mapChanges = mapChanges(*mapBefore, *mapAfter);
}

namespace {

struct Line {
  int group;  // 0 lost, 1 changed, 2 new
  const report::Bubble* bubble;
  const std::vector<Reason>* why;

  bool operator<(const Line& other) const {
    return std::make_tuple(group, other.bubble->memberCount, bubble->primaryEntrance()) <
           std::make_tuple(other.group, bubble->memberCount, other.bubble->primaryEntrance());
  }
};

const char* const kGroupText[] = {"lost    ", "changed ", "new     "};

// On a terminal a line shows the first kShownItems things a reason lists
// and the first kShownWarps warps found or gone; the JSON has them all.
constexpr size_t kShownItems = 5;
constexpr size_t kShownWarps = 3;

std::string shortened(const Reason& reason) {
  if (reason.items.size() <= kShownItems) return reason.text();
  Reason shown{reason.heading, {reason.items.begin(), reason.items.begin() + kShownItems}};
  return shown.text() + " and " + std::to_string(reason.items.size() - kShownItems) +
         " more";
}

std::string reasons(const std::vector<Reason>& why) {
  std::string text;
  size_t warps = 0;
  for (const Reason& reason : why) {
    const bool warp = reason.items.empty() && reason.heading.rfind("warp ", 0) == 0;
    if (warp && ++warps > kShownWarps) continue;
    text += (text.empty() ? ": " : "; ") + shortened(reason);
  }
  if (warps > kShownWarps)
    text += "; and " + std::to_string(warps - kShownWarps) + " more warps";
  return text;
}

}  // namespace

void writeChanges(const Atlas& atlas, const std::string& previousName,
                  std::ostream& out) {
  std::vector<Line> lines;
  unsigned count[3] = {0, 0, 0};
  unsigned unchanged = 0;
  for (const LostBubble& lost : atlas.lost) lines.push_back({0, &lost.bubble, &lost.why});
  for (const BubbleFacts& facts : atlas.bubbles) {
    if (facts.change == Change::Unchanged) {
      ++unchanged;
      continue;
    }
    lines.push_back({facts.change == Change::Changed ? 1 : 2, facts.bubble, &facts.why});
  }
  std::stable_sort(lines.begin(), lines.end());
  for (const Line& line : lines) ++count[line.group];

  out << "Compared with " << previousName << ": " << count[2] << " new, " << count[0]
      << " lost, " << count[1] << " changed, " << unchanged << " unchanged.\n";
  if (atlas.mapChanges)
    out << "The map: " << atlas.mapChanges->sectorsExplored
        << " sectors newly explored, " << atlas.mapChanges->warpsAdded
        << " warps added, " << atlas.mapChanges->warpsRemoved << " warps removed.\n";
  for (const Line& line : lines)
    out << kGroupText[line.group] << line.bubble->title() << reasons(*line.why) << '\n';
}

}  // namespace atlas
