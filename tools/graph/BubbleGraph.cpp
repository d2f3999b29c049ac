#include "BubbleGraph.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace graph {

namespace {

const char* const kGraphStyle =
    "  graph [fontname=\"Helvetica\", fontsize=12, labelloc=b, nodesep=0.25, "
    "ranksep=0.4];\n"
    "  node [fontname=\"Helvetica\", fontsize=10, shape=circle, "
    "fixedsize=true, width=0.62, style=filled, color=\"#3d6d99\", "
    "fillcolor=\"#d6e6f5\"];\n"
    "  edge [color=\"#3d6d99\", arrowsize=0.6];\n";
const char* const kClusterStyle = "color=\"#7f9fbf\"";
const char* const kEntranceStyle =
    "shape=doublecircle, color=\"#8a6100\", fillcolor=\"#f5c451\"";
// A back door whose one-way warps leave the bubble, and one whose one-way
// warps all lead to other sectors of the bubble.
const char* const kExitBackDoorStyle =
    "color=\"#a93226\", fillcolor=\"#f5b7b1\", penwidth=2";
const char* const kInnerBackDoorStyle = "color=\"#a93226\"";
const char* const kUnexploredStyle = "style=\"filled,dashed\"";
const char* const kUnexploredFill = "fillcolor=white";
const char* const kOutsideStyle =
    "style=dashed, color=\"#8c8c8c\", fontcolor=\"#595959\"";
const char* const kOneWayColor = "color=\"#a93226\"";
const char* const kLeavingStyle = "style=dashed";
const char* const kExitWidth = "penwidth=2";
const char* const kLeavingTwoWayColor = "color=\"#8c8c8c\"";

// A warp as drawn: two-way warps once per pair, with `from` < `to`.
struct Link {
  Sector from;
  Sector to;
  bool oneWay;
  bool operator<(const Link& other) const {
    return std::tie(from, to, oneWay) <
           std::tie(other.from, other.to, other.oneWay);
  }
};

SectorSet setOf(const std::vector<Sector>& list) {
  SectorSet set;
  for (Sector s : list) set.insert(s);
  return set;
}

// What the picture of one bubble needs, worked out from its detail lines.
class BubbleShape {
 public:
  explicit BubbleShape(const Bubble& bubble)
      : bubble_(bubble),
        entrances_(setOf(bubble.entrances)),
        backDoors_(setOf(bubble.backDoors)) {
    for (const SectorLine& line : bubble.lines) inside_.insert(line.sector);
    collectLinks();
    measureDistances();
  }

  void write(std::ostream& out) const {
    out << "\n  subgraph cluster_" << bubble_.ordinal << " {\n"
        << "    label=\"" << bubble_.title() << "\";\n"
        << "    " << kClusterStyle << ";\n";
    for (const SectorLine& line : bubble_.lines) writeMember(out, line.sector);
    writeRanks(out);
    out << "  }\n";
    for (Sector s : outside_)
      out << "  " << nodeName(s) << " [label=\"" << label(s) << "\", "
          << kOutsideStyle << "];\n";
    for (const Link& link : links_) writeLink(out, link);
  }

 private:
  // Links in the order the detail lines first show them.
  void collectLinks() {
    std::set<Link> seen;
    auto add = [&](Sector from, Sector to, bool oneWay) {
      Link link{from, to, oneWay};
      if (!oneWay && to < from) std::swap(link.from, link.to);
      if (!seen.insert(link).second) return;
      links_.push_back(link);
      if (isExit(link) && isBackDoor(from)) exitDoors_.insert(from);
      for (Sector s : {from, to})
        if (!isInside(s) && outsideSet_.insert(s)) outside_.push_back(s);
    };
    for (const SectorLine& line : bubble_.lines) {
      for (Sector source : line.oneWayIn) add(source, line.sector, true);
      for (const OutWarp& warp : line.out) {
        if (warp.mark == WarpMark::Unexplored) unexplored_.insert(warp.target);
        add(line.sector, warp.target, warp.mark == WarpMark::OneWay);
      }
    }
  }

  // Breadth-first from every entrance at once over the links between
  // sectors of the bubble, whatever their direction. A sector that no link
  // reaches goes one rank below the farthest.
  void measureDistances() {
    std::map<Sector, std::vector<Sector>> neighbours;
    for (const Link& link : links_) {
      if (!isInside(link.from) || !isInside(link.to)) continue;
      neighbours[link.from].push_back(link.to);
      neighbours[link.to].push_back(link.from);
    }
    std::deque<Sector> queue;
    for (Sector entrance : bubble_.entrances) {
      distance_[entrance] = 0;
      queue.push_back(entrance);
    }
    int farthest = 0;
    for (; !queue.empty(); queue.pop_front()) {
      const Sector s = queue.front();
      for (Sector next : neighbours[s]) {
        if (distance_.count(next) != 0) continue;
        distance_[next] = distance_[s] + 1;
        farthest = std::max(farthest, distance_[next]);
        queue.push_back(next);
      }
    }
    for (const SectorLine& line : bubble_.lines)
      if (distance_.count(line.sector) == 0) distance_[line.sector] = farthest + 1;
  }

  // A sector's label carries the report's marks, and its colours and
  // outline say the same: an unexplored sector has a dashed outline, and
  // is white inside unless it is an entrance or a back door with a way out.
  void writeMember(std::ostream& out, Sector s) const {
    out << "    " << nodeName(s) << " [label=\"" << label(s) << "\"";
    const bool exitDoor = exitDoors_.contains(s);
    if (isEntrance(s))
      out << ", " << kEntranceStyle;
    else if (isBackDoor(s))
      out << ", " << (exitDoor ? kExitBackDoorStyle : kInnerBackDoorStyle);
    if (unexplored_.contains(s)) {
      if (!isEntrance(s) && !exitDoor) out << ", " << kUnexploredFill;
      out << ", " << kUnexploredStyle;
    }
    out << "];\n";
  }

  // One rank per distance, in the order of the detail lines.
  void writeRanks(std::ostream& out) const {
    std::map<int, std::vector<Sector>> ranks;
    for (const SectorLine& line : bubble_.lines)
      ranks[distance_.at(line.sector)].push_back(line.sector);
    for (const auto& rank : ranks) {
      out << "    {rank=same;";
      for (Sector s : rank.second) out << " " << nodeName(s) << ";";
      out << "}\n";
    }
  }

  // dot ranks an edge's head below its tail, so each edge is written from
  // the sector nearer the entrances, with `dir` telling where the arrow
  // points. An outside neighbour of an entrance goes above it; any other
  // outside sector below the member it links to.
  void writeLink(std::ostream& out, const Link& link) const {
    const bool towardsTo = ranksAbove(link.from, link.to);
    const Sector tail = towardsTo ? link.from : link.to;
    const Sector head = towardsTo ? link.to : link.from;
    out << "  " << nodeName(tail) << " -> " << nodeName(head);
    std::vector<std::string> attributes;
    if (!link.oneWay)
      attributes.push_back("dir=none");
    else if (!towardsTo)
      attributes.push_back("dir=back");
    const bool leaving = !isInside(link.from) || !isInside(link.to);
    if (leaving) attributes.push_back(kLeavingStyle);
    if (link.oneWay)
      attributes.push_back(kOneWayColor);
    else if (leaving)
      attributes.push_back(kLeavingTwoWayColor);
    if (isExit(link)) attributes.push_back(kExitWidth);
    if (!attributes.empty()) {
      out << " [";
      for (size_t i = 0; i < attributes.size(); ++i)
        out << (i == 0 ? "" : ", ") << attributes[i];
      out << "]";
    }
    out << ";\n";
  }

  // Whether `a` is drawn on a rank above `b`, or on the same rank.
  bool ranksAbove(Sector a, Sector b) const {
    if (!isInside(a)) return isEntrance(b);
    if (!isInside(b)) return !isEntrance(a);
    return distance_.at(a) <= distance_.at(b);
  }

  bool isInside(Sector s) const { return inside_.contains(s); }
  bool isEntrance(Sector s) const { return entrances_.contains(s); }
  bool isBackDoor(Sector s) const { return backDoors_.contains(s); }

  // A one-way warp from the bubble to a sector outside it: a way out that
  // does not pass an entrance when it starts at a back door.
  bool isExit(const Link& link) const {
    return link.oneWay && isInside(link.from) && !isInside(link.to);
  }

  std::string nodeName(Sector s) const {
    return "b" + std::to_string(bubble_.ordinal) + (isInside(s) ? "_" : "_x") +
           std::to_string(s);
  }

  // "(n)" for a back door, "[n]" for an unexplored sector, "([n])" for
  // both.
  std::string label(Sector s) const {
    std::string text = std::to_string(s);
    if (unexplored_.contains(s)) text = "[" + text + "]";
    if (isInside(s) && isBackDoor(s)) text = "(" + text + ")";
    return text;
  }

  const Bubble& bubble_;
  const SectorSet entrances_;
  const SectorSet backDoors_;
  SectorSet inside_;
  std::vector<Sector> outside_;  // in the order the links name them
  SectorSet outsideSet_;
  SectorSet unexplored_;
  SectorSet exitDoors_;  // back doors with a one-way warp outside
  std::vector<Link> links_;
  std::map<Sector, int> distance_;
};

}  // namespace

DotWriter::DotWriter(std::ostream& out) : out_(out) {
  out_ << "digraph bubbles {\n" << kGraphStyle;
}

void DotWriter::add(const Bubble& bubble) {
  BubbleShape(bubble).write(out_);
  ++count_;
}

// dot lays each bubble out on its own and packs them into rows of
// `columns` cells, top-aligned, in the order they are written. It reads
// the packing wherever the graph sets it, so it can come last, once the
// bubbles are counted.
void DotWriter::finish(unsigned columns) {
  if (count_ > 1)
    out_ << "  graph [pack=true, packmode=\"array_tu"
         << (columns != 0 ? columns : gridColumns(count_)) << "\"];\n";
  out_ << "}\n";
}

unsigned gridColumns(size_t bubbles) {
  unsigned columns = 1;
  while (columns < bubbles && size_t(columns) * columns < 3 * bubbles)
    ++columns;
  return columns;
}

}  // namespace graph
