// genuniverse: makes a random but realistic universe for zarnook to search.
//
// The universe has a well-connected core: a ring through every core sector,
// so that nothing in it hangs by a single sector, plus random extra warps up
// to a chosen mean out-degree, a chosen share of them one-way. Hanging off
// the core are planted structures, the things a bubble search is about:
//
//   - dead-end chains, some ending in an unexplored sector;
//   - single-entrance pockets of 3 to 60 sectors;
//   - nested pockets: a pocket with a smaller pocket hanging off a member;
//   - pockets with two or three entrances;
//   - pockets with a one-way warp out to the core, or one-way in from it;
//   - unexplored dead ends, off the core or off a pocket (spoiling it).
//
// No sector has more than six warps out. Sector numbers are shuffled, so a
// pocket's sectors are scattered over the whole number range.
//
// What the player knows is written in up to three forms:
//
//   --sectors   a sector data file: one line "sector target target ..." for
//               each explored sector, in sector order; unexplored sectors
//               are not listed, though explored ones may warp to them;
//   --database  a binary database of the same knowledge: a 16-byte header
//               and one 16-byte record per sector (explored byte 1 or 0,
//               three zero bytes, six little-endian 16-bit warp slots);
//   --plots     a capture of course plots between random sectors: "FM > s",
//               "TO > d", then the shortest route over the real warps,
//               unexplored steps in parentheses, wrapped over several lines,
//               some plots cut short by a "***" line.
//
// A database and a sector data file from the same arguments hold the same
// map. The plots follow the real warps, which include the warps out of
// unexplored sectors, so they add to that map but never contradict it.
//
// The output depends only on the arguments: the random numbers come from
// splitmix64, never from the standard library's distributions.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Globals.h"
#include "map/DatabaseFormat.h"

namespace {

using Sector = uint32_t;  // 1 to size; 0 is no sector
using Sectors = std::vector<Sector>;

constexpr size_t kMaxWarps = 6;
constexpr size_t kPocketDegree = 4;    // warps inside a pocket, per sector
constexpr double kPlantedShare = 0.2;  // of all sectors, outside the core
constexpr int kRouteTokensPerLine = 10;

// ---------------------------------------------------------------------------
// Random numbers

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1; n must not be 0.
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }
  uint32_t between(uint32_t low, uint32_t high) {
    return low + below(high - low + 1);
  }
  // Uniform in [0, 1), from the top 53 bits.
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  bool chance(double p) { return unit() < p; }

  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[below(uint32_t(i))]);
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(uint32_t(items.size()))];
  }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------------------
// The universe: every real warp, and which sectors the player has explored.

struct Universe {
  explicit Universe(Sector size) : warps(size + 1), explored(size + 1, 1) {}

  Sector size() const { return Sector(warps.size() - 1); }
  bool hasWarp(Sector from, Sector to) const {
    for (Sector s : warps[from])
      if (s == to) return true;
    return false;
  }
  bool hasRoom(Sector s, size_t limit = kMaxWarps) const {
    return warps[s].size() < limit;
  }
  bool addOneWay(Sector from, Sector to) {
    if (from == to || !hasRoom(from) || hasWarp(from, to) || hasWarp(to, from))
      return false;
    warps[from].push_back(to);
    return true;
  }
  bool addTwoWay(Sector a, Sector b) {
    if (a == b || !hasRoom(a) || !hasRoom(b) || hasWarp(a, b) || hasWarp(b, a))
      return false;
    warps[a].push_back(b);
    warps[b].push_back(a);
    return true;
  }

  std::vector<Sectors> warps;  // by sector number; entry 0 unused
  std::vector<char> explored;  // by sector number
};

struct Settings {
  Sector size = 0;
  uint64_t seed = 1;
  double degree = 3.0;
  double oneWay = 0.05;
  double explored = 0.95;
  uint32_t plotCount = 100;
  std::string shape = "pockets";
  std::string sectorsPath;
  std::string databasePath;
  std::string plotsPath;
};

// ---------------------------------------------------------------------------
// Building the universe

class Builder {
 public:
  Builder(const Settings& settings, Random& random)
      : settings_(settings), random_(random), universe_(settings.size) {
    for (Sector s = 1; s <= settings.size; ++s) unused_.push_back(s);
    random_.shuffle(unused_);
  }

  Universe build() {
    const Sector planted = Sector(double(settings_.size) * kPlantedShare);
    buildRing(settings_.size - planted);
    while (!unused_.empty()) plantOne();
    fillCore();
    for (Sectors& targets : universe_.warps)
      std::sort(targets.begin(), targets.end());
    return std::move(universe_);
  }

 private:
  Sector take() {
    const Sector s = unused_.back();
    unused_.pop_back();
    return s;
  }
  Sector remaining() const { return Sector(unused_.size()); }

  // The core starts as a ring of two-way warps, so that it has no sector
  // whose loss would cut it apart.
  void buildRing(Sector count) {
    for (Sector i = 0; i < count; ++i) {
      const Sector s = take();
      universe_.explored[s] = random_.chance(settings_.explored);
      core_.push_back(s);
    }
    for (size_t i = 0; i < core_.size(); ++i)
      universe_.addTwoWay(core_[i], core_[(i + 1) % core_.size()]);
  }

  // A core sector to hang something on: explored where possible (a pocket
  // behind an unexplored sector cannot be told apart from the core), with
  // room for the warp and a few random ones. 0 when the core is full.
  Sector anchor() {
    for (int tries = 0; tries < 64; ++tries) {
      const Sector s = random_.pick(core_);
      if (universe_.explored[s] && universe_.hasRoom(s, kMaxWarps - 2))
        return s;
    }
    for (Sector s : core_)
      if (universe_.hasRoom(s, kMaxWarps - 1)) return s;
    return 0;
  }

  // A random member with room for one more warp, or 0.
  Sector memberWithRoom(const Sectors& members, size_t limit = kMaxWarps) {
    for (int tries = 0; tries < 16; ++tries) {
      const Sector s = random_.pick(members);
      if (universe_.hasRoom(s, limit)) return s;
    }
    for (Sector s : members)
      if (universe_.hasRoom(s, limit)) return s;
    return 0;
  }

  void link(Sector a, Sector b) {
    if (a != 0 && b != 0) universe_.addTwoWay(a, b);
  }

  // A connected group of `count` explored sectors: a random tree with a few
  // extra warps, some of them one-way. Entry 0 is the door to the outside.
  Sectors pocket(Sector count) {
    Sectors members{take()};
    while (members.size() < count) {
      const Sector s = take();
      link(memberWithRoom(members, kPocketDegree), s);
      members.push_back(s);
    }
    for (Sector extra = count / 5; extra > 0; --extra) {
      const Sector a = random_.pick(members);
      const Sector b = random_.pick(members);
      if (!universe_.hasRoom(a, kPocketDegree)) continue;
      if (random_.chance(settings_.oneWay))
        universe_.addOneWay(a, b);
      else if (universe_.hasRoom(b, kPocketDegree))
        universe_.addTwoWay(a, b);
    }
    for (Sector s : members) pocketMembers_.push_back(s);
    return members;
  }

  // 3 to 60 sectors, small ones more often than large ones.
  Sector pocketSize() {
    const double r = random_.unit();
    return 3 + Sector(57.0 * r * r);
  }

  Sector clampToRemaining(Sector wanted) {
    return wanted < remaining() ? wanted : remaining();
  }

  void plantChain() {
    const Sector length = clampToRemaining(random_.between(1, 12));
    Sector previous = anchor();
    for (Sector i = 0; i < length; ++i) {
      const Sector s = take();
      link(previous, s);
      previous = s;
    }
    if (random_.chance(0.15)) universe_.explored[previous] = 0;
  }

  void plantPocket() {
    const Sectors members = pocket(clampToRemaining(pocketSize()));
    const Sector door = anchor();
    link(door, members[0]);
    if (members.size() > 2 && random_.chance(0.25)) link(door, members[1]);
  }

  void plantNested() {
    const Sector outerSize = random_.between(4, 30);
    if (remaining() < outerSize + 3) return plantPocket();
    const Sectors outer = pocket(outerSize);
    link(anchor(), outer[0]);
    const Sectors inner = pocket(clampToRemaining(random_.between(3, 20)));
    Sectors hosts(outer.begin() + 1, outer.end());
    link(memberWithRoom(hosts), inner[0]);
  }

  void plantMultiEntrance() {
    const Sectors members = pocket(clampToRemaining(random_.between(3, 40)));
    const size_t entrances = random_.chance(0.6) ? 2 : 3;
    for (size_t i = 0; i < entrances && i < members.size(); ++i)
      link(anchor(), members[i]);
  }

  void plantOneWayOut() {
    const Sectors members = pocket(clampToRemaining(random_.between(4, 25)));
    link(anchor(), members[0]);
    for (int tries = 0; tries < 8; ++tries) {
      const Sector from = memberWithRoom(members);
      const Sector to = anchor();
      if (from != 0 && to != 0 && universe_.addOneWay(from, to)) return;
    }
  }

  void plantOneWayIn() {
    const Sectors members = pocket(clampToRemaining(random_.between(4, 25)));
    link(anchor(), members[0]);
    for (int tries = 0; tries < 8; ++tries) {
      const Sector from = anchor();
      const Sector to = random_.pick(members);
      if (from != 0 && universe_.addOneWay(from, to)) return;
    }
  }

  // One unexplored sector: off the core, or off a pocket, which can then
  // no longer be told to be closed.
  void plantUnexploredDeadEnd() {
    const Sector s = take();
    universe_.explored[s] = 0;
    const bool offPocket = !pocketMembers_.empty() && random_.chance(0.4);
    link(offPocket ? memberWithRoom(pocketMembers_) : anchor(), s);
  }

  void plantOne() {
    static constexpr int kWeights[] = {25, 30, 10, 15, 8, 7, 5};
    int roll = int(random_.below(100));
    int kind = 0;
    while (roll >= kWeights[kind]) roll -= kWeights[kind++];
    switch (kind) {
      case 0:
        return plantChain();
      case 1:
        return plantPocket();
      case 2:
        return plantNested();
      case 3:
        return plantMultiEntrance();
      case 4:
        return plantOneWayOut();
      case 5:
        return plantOneWayIn();
      default:
        return plantUnexploredDeadEnd();
    }
  }

  // Each core sector aims at 2 to 6 warps out, the mean being the chosen
  // degree; random pairs of sectors still short of their aim are joined,
  // two-way or, by the chosen share, one-way.
  void fillCore() {
    const double p = (settings_.degree - 2.0) / 4.0;
    Sectors wanting;
    for (Sector s : core_) {
      size_t aim = 2;
      for (int i = 0; i < 4; ++i) aim += random_.chance(p);
      for (size_t n = universe_.warps[s].size(); n < aim; ++n)
        wanting.push_back(s);
    }
    for (int pass = 0; pass < 4 && wanting.size() > 1; ++pass)
      wanting = joinPairs(wanting);
  }

  // Joins the wanting sectors two by two; returns those still wanting.
  Sectors joinPairs(Sectors wanting) {
    random_.shuffle(wanting);
    Sectors left;
    for (size_t i = 0; i + 1 < wanting.size(); i += 2) {
      const Sector a = wanting[i];
      const Sector b = wanting[i + 1];
      if (random_.chance(settings_.oneWay)) {
        if (!universe_.addOneWay(a, b)) left.push_back(a);
        left.push_back(b);
      } else if (!universe_.addTwoWay(a, b)) {
        left.push_back(a);
        left.push_back(b);
      }
    }
    if (wanting.size() % 2 == 1) left.push_back(wanting.back());
    return left;
  }

  const Settings& settings_;
  Random& random_;
  Universe universe_;
  Sectors unused_;         // sector numbers not yet placed, shuffled
  Sectors core_;           // the ring, in ring order
  Sectors pocketMembers_;  // every sector of every planted pocket
};

// ---------------------------------------------------------------------------
// Plain shapes: maps with no planted pockets, for timing the search on
// universes unlike the generator's own. Every sector is explored.
//
//   lattice    a triangular lattice wrapped into a ring: sector i is joined
//              two-way to i +- 1, i +- (w - 1) and i +- w, w near the square
//              root of the size, so every sector has six warps and none
//              holds the map together;
//   expander   a random ring plus a random matching, both two-way: three
//              warps each (two for a sector the matching leaves out);
//   funnel     a random two-way core like the expander, and up to 5000 other
//              sectors with a one-way warp into sector 1;
//   one-way    three one-way warps out of each sector to random sectors,
//              none of them with a warp back;
//   tree       the complete binary tree: sector i two-way to 2i and 2i + 1;
//   chain      sector i two-way to i + 1.
//
// The first four are numbered at random, like a game's universe; the tree
// and the chain keep their natural numbers.

constexpr Sector kFunnelWarps = 5000;

class ShapeBuilder {
 public:
  ShapeBuilder(const Settings& settings, Random& random)
      : random_(random), universe_(settings.size), label_(settings.size + 1) {
    for (Sector s = 0; s <= settings.size; ++s) label_[s] = s;
    const bool numbered = settings.shape == "tree" || settings.shape == "chain";
    if (!numbered) {
      Sectors order(label_.begin() + 1, label_.end());
      random_.shuffle(order);
      std::copy(order.begin(), order.end(), label_.begin() + 1);
    }
  }

  Universe build(const std::string& shape) {
    if (shape == "lattice") lattice();
    if (shape == "expander") expander();
    if (shape == "funnel") funnel();
    if (shape == "one-way") oneWay();
    if (shape == "tree") tree();
    if (shape == "chain") chain();
    for (Sectors& targets : universe_.warps)
      std::sort(targets.begin(), targets.end());
    return std::move(universe_);
  }

 private:
  Sector size() const { return universe_.size(); }
  // Shape positions run from 1 to size; label_ gives each its number.
  void join(Sector a, Sector b) { universe_.addTwoWay(label_[a], label_[b]); }

  void lattice() {
    Sector width = 2;
    while ((width + 1) * (width + 1) <= size()) ++width;
    for (Sector i = 0; i < size(); ++i)
      for (Sector step : {Sector(1), width - 1, width})
        join(i + 1, (i + step) % size() + 1);
  }

  // A ring through every sector in random order, and a random matching
  // over what room is left.
  void expander() {
    Sectors order;
    for (Sector s = 1; s <= size(); ++s) order.push_back(s);
    random_.shuffle(order);
    for (size_t i = 0; i < order.size(); ++i)
      join(order[i], order[(i + 1) % order.size()]);
    random_.shuffle(order);
    for (size_t i = 0; i + 1 < order.size(); i += 2)
      join(order[i], order[i + 1]);
  }

  void funnel() {
    expander();
    const Sector into = 1;
    Sectors sources;
    for (Sector s = 1; s <= size(); ++s)
      if (label_[s] != into) sources.push_back(label_[s]);
    random_.shuffle(sources);
    const size_t count = std::min<size_t>(kFunnelWarps, sources.size());
    for (size_t i = 0; i < count; ++i) universe_.addOneWay(sources[i], into);
  }

  void oneWay() {
    for (Sector s = 1; s <= size(); ++s)
      for (int tries = 0, added = 0; added < 3 && tries < 32; ++tries)
        added += universe_.addOneWay(s, random_.between(1, size()));
  }

  void tree() {
    for (Sector s = 2; s <= size(); ++s) join(s / 2, s);
  }

  void chain() {
    for (Sector s = 1; s < size(); ++s) join(s, s + 1);
  }

  Random& random_;
  Universe universe_;
  Sectors label_;  // by position: the sector number it gets
};

// ---------------------------------------------------------------------------
// Output

bool writeSectorData(const Universe& u, std::FILE* out) {
  for (Sector s = 1; s <= u.size(); ++s) {
    if (!u.explored[s]) continue;
    std::fprintf(out, "%u", unsigned(s));
    for (Sector t : u.warps[s]) std::fprintf(out, " %u", unsigned(t));
    std::fputc('\n', out);
  }
  return std::ferror(out) == 0;
}

// The database's layout is the program's own (DatabaseFormat.h). An
// unexplored sector's warps are unknown, so its slots stay empty.
bool writeDatabase(const Universe& u, std::FILE* out) {
  unsigned char header[database::kHeaderSize];
  database::makeHeader(header, uint16_t(u.size()),
                       {Globals::majorVersion, Globals::minorVersion});
  std::fwrite(header, 1, sizeof header, out);
  for (Sector s = 1; s <= u.size(); ++s) {
    unsigned char record[database::kRecordSize] = {};
    record[database::kExploredAt] = u.explored[s] ? 1 : 0;
    if (u.explored[s])
      for (size_t i = 0; i < u.warps[s].size(); ++i)
        database::writeLittle16(record + database::kFirstSlotAt + 2 * i,
                                uint16_t(u.warps[s][i]));
    std::fwrite(record, 1, sizeof record, out);
  }
  return std::ferror(out) == 0;
}

// The shortest route from `from` to `to` over the real warps, both ends
// included; empty when there is none. Ties go to the lower sector number.
Sectors shortestRoute(const Universe& u, Sector from, Sector to) {
  std::vector<Sector> cameFrom(u.size() + 1, 0);
  Sectors queue{from};
  cameFrom[from] = from;
  for (size_t head = 0; head < queue.size() && cameFrom[to] == 0; ++head)
    for (Sector next : u.warps[queue[head]])
      if (cameFrom[next] == 0) {
        cameFrom[next] = queue[head];
        queue.push_back(next);
      }
  Sectors route;
  if (cameFrom[to] == 0) return route;
  for (Sector s = to; s != from; s = cameFrom[s]) route.push_back(s);
  route.push_back(from);
  return Sectors(route.rbegin(), route.rend());
}

// The first `count` steps of a route, ten to a line, joined by " > "; a
// line that the route goes on from ends in " >".
void writeRoute(const Universe& u, const Sectors& route, size_t count,
                std::FILE* out) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned s = route[i];
    if (i > 0 && i % kRouteTokensPerLine == 0)
      std::fputs(" >\n", out);
    else if (i > 0)
      std::fputs(" > ", out);
    if (i > 0 && !u.explored[s])
      std::fprintf(out, "(%u)", s);
    else
      std::fprintf(out, "%u", s);
  }
  std::fputc('\n', out);
}

bool writePlots(const Universe& u, uint32_t count, Random& random,
                std::FILE* out) {
  for (uint32_t plot = 0; plot < count; ++plot) {
    const Sector from = random.between(1, u.size());
    Sector to = random.between(1, u.size() - 1);
    if (to >= from) ++to;
    const Sectors route = shortestRoute(u, from, to);
    if (route.empty()) continue;
    if (plot > 0) std::fputc('\n', out);
    std::fprintf(out, "FM > %u\n  TO > %u\n", unsigned(from), unsigned(to));
    if (route.size() > 2 && random.chance(0.1)) {
      writeRoute(u, route, random.between(1, uint32_t(route.size()) - 2), out);
      std::fputs("***\n", out);
    } else {
      writeRoute(u, route, route.size(), out);
    }
  }
  return std::ferror(out) == 0;
}

// ---------------------------------------------------------------------------
// Command line

const char kUsage[] =
    "Usage: genuniverse --size=N [options] OUTPUTS\n"
    "\n"
    "Writes a random universe of N sectors (100 to 65535) with a connected\n"
    "core and planted pockets, the same one for the same arguments.\n"
    "\n"
    "Options:\n"
    "  --size=N        number of sectors, 100 to 65535 (required)\n"
    "  --seed=N        seed of the random numbers, 0 to 2^64-1; default 1\n"
    "  --degree=D      mean number of warps out of a core sector, 2 to 6;\n"
    "                  default 3\n"
    "  --one-way=F     share of the core's random warps that are one-way,\n"
    "                  0 to 1; default 0.05\n"
    "  --explored=F    share of the core's sectors that are explored, 0 to 1;\n"
    "                  default 0.95 (planted pockets are explored apart from\n"
    "                  their planted unexplored dead ends)\n"
    "  --plot-count=N  number of course plots in the plot capture; default "
    "100\n"
    "  --shape=NAME    pockets (the default: a core with planted pockets), or\n"
    "                  a plain shape with every sector explored: lattice (six\n"
    "                  two-way warps each), expander (three), funnel (an\n"
    "                  expander with up to 5000 one-way warps into sector 1),\n"
    "                  one-way (three one-way warps out of each), tree (i to\n"
    "                  2i and 2i+1) or chain (i to i+1); --degree, --one-way\n"
    "                  and --explored apply to pockets only\n"
    "\n"
    "Outputs (at least one; FILE - is standard output):\n"
    "  --sectors=FILE   sector data file\n"
    "  --database=FILE  binary sector database\n"
    "  --plots=FILE     plot capture\n"
    "\n"
    "Example: genuniverse --size=5000 --seed=7 --sectors=sectors.txt\n";

[[noreturn]] void badUsage(const std::string& problem) {
  std::fprintf(stderr, "genuniverse: %s\n\n%s", problem.c_str(), kUsage);
  std::exit(2);
}

uint64_t wholeNumber(const std::string& name, const std::string& text,
                     uint64_t low, uint64_t high) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' ||
      errno != 0 || value < low || value > high)
    badUsage("bad value for --" + name + ": '" + text + "'");
  return value;
}

double realNumber(const std::string& name, const std::string& text, double low,
                  double high) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= low && value <= high))
    badUsage("bad value for --" + name + ": '" + text + "'");
  return value;
}

bool isShape(const std::string& name) {
  for (const char* shape : {"pockets", "lattice", "expander", "funnel",
                            "one-way", "tree", "chain"})
    if (name == shape) return true;
  return false;
}

void applyOption(const std::string& name, const std::string& value,
                 Settings& settings) {
  if (name == "size")
    settings.size = Sector(wholeNumber(name, value, 100, 65535));
  else if (name == "seed")
    settings.seed = wholeNumber(name, value, 0, UINT64_MAX);
  else if (name == "degree")
    settings.degree = realNumber(name, value, 2.0, 6.0);
  else if (name == "one-way")
    settings.oneWay = realNumber(name, value, 0.0, 1.0);
  else if (name == "explored")
    settings.explored = realNumber(name, value, 0.0, 1.0);
  else if (name == "shape" && isShape(value))
    settings.shape = value;
  else if (name == "plot-count")
    settings.plotCount = uint32_t(wholeNumber(name, value, 1, 1000000));
  else if (name == "sectors" && !value.empty())
    settings.sectorsPath = value;
  else if (name == "database" && !value.empty())
    settings.databasePath = value;
  else if (name == "plots" && !value.empty())
    settings.plotsPath = value;
  else
    badUsage("unknown option or missing value: '--" + name + "=" + value + "'");
}

Settings readArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    const size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") != 0 || equals == std::string::npos)
      badUsage("unknown argument: '" + arg + "'");
    applyOption(arg.substr(2, equals - 2), arg.substr(equals + 1), settings);
  }
  if (settings.size == 0) badUsage("--size is required");
  if (settings.sectorsPath.empty() && settings.databasePath.empty() &&
      settings.plotsPath.empty())
    badUsage("no output named");
  return settings;
}

// Writes one output through `write`; a failure ends the program.
template <typename Write>
void writeOutput(const std::string& path, const char* mode, Write write) {
  if (path.empty()) return;
  const bool toStdout = path == "-";
  std::FILE* out = toStdout ? stdout : std::fopen(path.c_str(), mode);
  bool ok = out != nullptr && write(out);
  if (out != nullptr) {
    const int closed = toStdout ? std::fflush(out) : std::fclose(out);
    ok = ok && closed == 0;
  }
  if (!ok) {
    std::fprintf(stderr, "genuniverse: cannot write '%s': %s\n", path.c_str(),
                 std::strerror(errno));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = readArguments(argc, argv);
  Random random(settings.seed);
  const Universe universe =
      settings.shape == "pockets"
          ? Builder(settings, random).build()
          : ShapeBuilder(settings, random).build(settings.shape);
  writeOutput(settings.sectorsPath, "w",
              [&](std::FILE* out) { return writeSectorData(universe, out); });
  writeOutput(settings.databasePath, "wb",
              [&](std::FILE* out) { return writeDatabase(universe, out); });
  writeOutput(settings.plotsPath, "w", [&](std::FILE* out) {
    return writePlots(universe, settings.plotCount, random, out);
  });
  return 0;
}
