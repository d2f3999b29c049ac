#include "search/WarpCuts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/TableBlock.h"
#include "search/SearchMap.h"

// The construction reads the map twice: once to find its strongly
// connected components, once to copy each component's own warps into a
// compact graph numbered by the members' places in it. Both dominator trees,
// and the strong parts of the component without its root, are then
// computed on that compact graph alone. On a large map almost every step
// goes to an unrelated sector, so the work is mostly waiting for memory:
// small numbers packed side by side keep that waiting short. The tables
// share one block (TableBlock): on the one-way map of 65535 sectors, tables
// of their own cost the whole run 1,769 page faults instead of 700, and a
// quarter to a third more CPU time. Only the sectors' table is read before
// it is written (a sector not yet found is 0), so only it is zeroed.

// Every table of the construction.
struct WarpCuts::Tables {
  // Per sector, while the components are found: the order of discovery
  // (0 = not yet found), the low point, 1 + the component once it is
  // closed (0 while open), the sector's place among its members, and the
  // sector it was found from (0 for none).
  struct Sector {
    uint16_t found, low, component, place, parent;
  };
  struct Frame {
    uint16_t sector;
    uint8_t next;
  };
  // Per member of a component, by depth-first number (0 = none): the
  // member's place, its parent in the search tree, its semidominator and
  // its immediate dominator.
  struct Vertex {
    uint16_t member, parent, semi, idom;
  };
  // The forest, which every step reads, kept small and apart: each
  // vertex's ancestor (0 = a root), its label, and the label's
  // semidominator.
  struct Link {
    uint16_t ancestor, label, labelSemi;
  };
  struct Walk {
    uint16_t member;
    uint32_t next;
  };
  // Per member, while the component is split without its root: the order
  // of discovery (0 = not yet found), the low point, and 1 + the part once
  // it is closed (0 while open).
  struct Split {
    uint16_t found, low, part;
  };
  // Per vertex, once its dominator tree is known: the size of its subtree,
  // and the preorder place that its next child will take.
  struct Placing {
    uint16_t size, nextChild;
  };

  // Room for a map of `count` sectors with `warps` warps.
  Tables(uint32_t count, size_t warps)
      : sectors(size_t(count) + 1),
        nodes(sectors, TableStart::kZeroedAtOnce),
        block(TableStart::kUnset,
              [&](auto&& carve) { eachTable(warps, carve); }) {
    std::memset(static_cast<void*>(sector), 0, sectors * sizeof(Sector));
  }

  const size_t sectors;
  Table<Node> nodes;  // kept by WarpCuts once made
  Sector* sector;
  Frame* frames;
  uint16_t* stack;
  uint16_t* members;      // grouped by component, each in order of discovery
  uint16_t* treeParents;  // beside each member: 1 + the place it was found
                          // from
  uint32_t* starts;       // where each component's members begin
  uint32_t* outStart;     // per place in the current component
  uint32_t* inStart;
  uint16_t* outWarps;  // the component's warps, as places
  uint16_t* inWarps;
  Vertex* vertices;
  Link* links;
  Placing* placing;
  uint16_t* number;  // depth-first number, by place
  Walk* walk;
  Split* split;
  TableBlock block;  // holds every table above but `nodes`

 private:
  template <typename Carve>
  void eachTable(size_t warps, Carve& carve) {
    carve(sector, sectors);
    carve(frames, sectors);
    carve(stack, sectors);
    carve(members, sectors);
    carve(treeParents, sectors);
    carve(starts, sectors + 1);
    carve(outStart, sectors + 1);
    carve(inStart, sectors + 1);
    carve(outWarps, warps);
    carve(inWarps, warps);
    carve(vertices, sectors);
    carve(links, sectors);
    carve(placing, sectors);
    carve(number, sectors);
    carve(walk, sectors);
    carve(split, sectors);
  }
};

// The strongly connected components of the map (Tarjan's algorithm, with an
// explicit stack). When a component closes, its members lie on top of the
// stack in order of discovery, its root first.
class WarpCuts::Components {
 public:
  Components(const SearchMap& map, Tables& tables) : map_(map), t_(tables) {
    for (uint32_t s = 1; s <= map.count(); ++s)
      if (t_.sector[s].found == 0) search(uint16_t(s));
    t_.starts[count_] = uint32_t(map.count());
  }

  uint32_t count() const { return count_; }

 private:
  void search(uint16_t root) {
    uint32_t depth = 0;
    t_.frames[depth++] = Tables::Frame{root, 0};
    open(root, 0);
    while (depth > 0) {
      Tables::Frame& top = t_.frames[depth - 1];
      const uint16_t s = top.sector;
      const SearchMap::Node& node = map_.node(s);
      if (top.next == 0) fetchTargets(node);
      if (top.next < node.outCount) {
        const uint16_t t = node.out[top.next++];
        const Tables::Sector& target = t_.sector[t];
        if (target.found == 0) {
          open(t, s);
          t_.frames[depth++] = Tables::Frame{t, 0};
        } else if (target.component == 0) {
          t_.sector[s].low = std::min(t_.sector[s].low, target.found);
        }
        continue;
      }
      --depth;
      if (depth > 0) {
        uint16_t& low = t_.sector[t_.frames[depth - 1].sector].low;
        low = std::min(low, t_.sector[s].low);
      }
      if (t_.sector[s].low == t_.sector[s].found) close(s);
    }
  }

  // The targets of a sector's warps lie all over memory: asking for all of
  // them at once lets the fetches overlap instead of waiting in turn.
  void fetchTargets(const SearchMap::Node& node) const {
    for (int k = 0; k < node.outCount; ++k) {
      __builtin_prefetch(&t_.sector[node.out[k]]);
      __builtin_prefetch(&map_.node(node.out[k]));
    }
  }

  void open(uint16_t s, uint16_t parent) {
    t_.sector[s].found = t_.sector[s].low = uint16_t(++found_);
    t_.sector[s].parent = parent;
    t_.stack[height_++] = s;
  }

  // Moves the component whose root is s off the stack. Each member but the
  // root was found from an earlier member: every sector on the search's
  // path between two members of a component lies in it too.
  void close(uint16_t s) {
    uint32_t bottom = height_;
    while (t_.stack[--bottom] != s) {
    }
    t_.starts[count_] = placed_;
    for (uint32_t k = bottom; k < height_; ++k) {
      const uint16_t member = t_.stack[k];
      t_.sector[member].component = uint16_t(count_ + 1);
      t_.sector[member].place = uint16_t(k - bottom);
      t_.treeParents[placed_] =
          k == bottom ? 0
                      : uint16_t(t_.sector[t_.sector[member].parent].place + 1);
      t_.nodes[member] = Node{uint16_t(count_), {0, 0}, {1, 1}, 0};
      t_.members[placed_++] = member;
    }
    height_ = bottom;
    ++count_;
  }

  const SearchMap& map_;
  Tables& t_;
  uint32_t found_ = 0;
  uint32_t height_ = 0;
  uint32_t placed_ = 0;
  uint32_t count_ = 0;
};

// The dominator trees of one component from its root, along the warps and
// against them (Lengauer and Tarjan's semidominators, their paths
// shortened by halving, and the immediate dominators found as nearest
// common ancestors), on a copy of the component's own warps that
// names each member by its place. The component is strongly connected, so
// its root reaches every member either way without leaving it.
class WarpCuts::Dominators {
 public:
  Dominators(const SearchMap& map, Tables& tables, uint32_t component)
      : map_(map),
        t_(tables),
        component_(component),
        members_(t_.members + t_.starts[component]),
        count_(t_.starts[component + 1] - t_.starts[component]) {
    copyWarps();
  }

  // Fills in order[direction] and size[direction] of every member.
  void build(Direction direction) {
    const bool along = direction == kFromRoot;
    if (along)
      numberInOrderOfDiscovery();
    else
      number(t_.inStart, t_.inWarps);
    computeDominators(along ? t_.inStart : t_.outStart,
                      along ? t_.inWarps : t_.outWarps);
    place(direction);
  }

  // Fills in `rootless` of every member but the root: the strongly
  // connected components of the component without its root (Tarjan's
  // algorithm again, on the copy of its warps), numbered from 1.
  void splitWithoutRoot() {
    std::fill(t_.split, t_.split + count_,
              Tables::Split{0, 0, 0});
    found_ = height_ = parts_ = 0;
    for (uint32_t member = 1; member < count_; ++member)
      if (t_.split[member].found == 0) searchWithoutRoot(member);
  }

 private:
  using Vertex = Tables::Vertex;

  void searchWithoutRoot(uint32_t from) {
    Tables::Split* const split = t_.split;
    uint32_t depth = 0;
    auto open = [&](uint32_t member) {
      split[member].found = split[member].low = uint16_t(++found_);
      t_.stack[height_++] = uint16_t(member);
      t_.walk[depth++] = Tables::Walk{uint16_t(member), t_.outStart[member]};
    };
    open(from);
    while (depth > 0) {
      Tables::Walk& top = t_.walk[depth - 1];
      const uint32_t member = top.member;
      if (top.next < t_.outStart[member + 1]) {
        const uint32_t target = t_.outWarps[top.next++];
        if (target == 0) continue;
        if (split[target].found == 0)
          open(target);
        else if (split[target].part == 0)
          split[member].low = std::min(split[member].low, split[target].found);
        continue;
      }
      if (--depth > 0) {
        uint16_t& low = split[t_.walk[depth - 1].member].low;
        low = std::min(low, split[member].low);
      }
      if (split[member].low == split[member].found) closePart(member);
    }
  }

  // Moves the part whose first member is `first` off the stack.
  void closePart(uint32_t first) {
    const uint16_t part = uint16_t(++parts_);
    uint32_t member;
    do {
      member = t_.stack[--height_];
      t_.split[member].part = part;
      t_.nodes[members_[member]].rootless = part;
    } while (member != first);
  }

  // The warps between members, as lists of places in both directions.
  void copyWarps() {
    const uint16_t inside = uint16_t(component_ + 1);
    uint32_t outs = 0, ins = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      t_.outStart[i] = outs;
      t_.inStart[i] = ins;
      const SearchMap::Node& node = map_.node(members_[i]);
      for (int k = 0; k < node.outCount; ++k) {
        const Tables::Sector& target = t_.sector[node.out[k]];
        if (target.component == inside && target.place != i)
          t_.outWarps[outs++] = target.place;
      }
      const uint16_t* sources = map_.inSources(node);
      for (uint32_t k = 0; k < node.inCount; ++k) {
        const Tables::Sector& source = t_.sector[sources[k]];
        if (source.component == inside && source.place != i)
          t_.inWarps[ins++] = source.place;
      }
    }
    t_.outStart[count_] = outs;
    t_.inStart[count_] = ins;
  }

  // The search that found the components went along the warps, depth
  // first; restricted to one component, it is a depth-first search of the
  // component from its root, and the members' places are its numbering.
  void numberInOrderOfDiscovery() {
    const uint16_t* parents =
        t_.treeParents + (members_ - t_.members);
    for (uint32_t member = 0; member < count_; ++member) {
      t_.number[member] = uint16_t(member + 1);
      startVertex(member, parents[member]);
    }
  }

  void startVertex(uint32_t member, uint32_t parent) {
    const uint16_t w = t_.number[member];
    t_.vertices[w] = Vertex{uint16_t(member), uint16_t(parent), w, 0};
    t_.links[w] = Tables::Link{0, w, w};
  }

  // Numbers the members depth-first from the root (place 0) over the given
  // lists, recording each one's parent in the search tree.
  void number(const uint32_t* start, const uint16_t* next) {
    std::fill(t_.number, t_.number + count_, uint16_t(0));
    uint32_t numbered = 0;
    uint32_t depth = 0;
    auto visit = [&](uint16_t member, uint32_t parent) {
      t_.number[member] = uint16_t(++numbered);
      startVertex(member, parent);
      t_.walk[depth++] = Tables::Walk{member, start[member]};
    };
    visit(0, 0);
    while (depth > 0) {
      Tables::Walk& top = t_.walk[depth - 1];
      if (top.next == start[top.member + 1]) {
        --depth;
        continue;
      }
      const uint16_t t = next[top.next++];
      if (t_.number[t] == 0) visit(t, t_.number[top.member]);
    }
  }

  // Semidominators in reverse depth-first order, as Lengauer and Tarjan
  // find them; then each vertex's immediate dominator in depth-first order,
  // as the nearest ancestor of its parent in the dominator tree built so
  // far that is numbered no later than its semidominator (the "semi-NCA"
  // form): no buckets, and on these maps fewer steps.
  void computeDominators(const uint32_t* start, const uint16_t* previous) {
    Vertex* const v = t_.vertices;
    Tables::Link* const link = t_.links;
    for (uint32_t w = count_; w >= 2; --w) {
      uint16_t semi = v[w].semi;
      for (uint32_t k = start[v[w].member]; k < start[v[w].member + 1]; ++k)
        semi = std::min(semi, leastSemiAbove(t_.number[previous[k]]));
      v[w].semi = semi;
      link[w] = Tables::Link{v[w].parent, uint16_t(w), semi};
    }
    for (uint32_t w = 2; w <= count_; ++w) {
      uint16_t idom = v[w].parent;
      while (idom > v[w].semi) idom = v[idom].idom;
      v[w].idom = idom;
    }
  }

  // The least semidominator on the forest's path above x, x included: a
  // vertex not yet in the forest has not been looked at, and is its own.
  uint16_t leastSemiAbove(uint32_t x) {
    if (t_.links[x].ancestor == 0) return uint16_t(x);
    return leastOnPath(x).labelSemi;
  }

  // The vertex of least semidominator on the forest's path from x (in the
  // forest) up to its root, the root left out. A vertex's label stands for
  // the stretch from it up to its ancestor; on the way up, each vertex is
  // pointed at its grandparent and its label made to cover both steps
  // (path halving), so that later walks are short.
  Tables::Link leastOnPath(uint32_t x) {
    Tables::Link* const link = t_.links;
    Tables::Link least = link[x];
    for (uint32_t y = x; link[y].ancestor != 0;) {
      Tables::Link& here = link[y];
      const Tables::Link& above = link[here.ancestor];
      if (above.ancestor != 0) {
        if (above.labelSemi < here.labelSemi) {
          here.label = above.label;
          here.labelSemi = above.labelSemi;
        }
        here.ancestor = above.ancestor;
      }
      if (here.labelSemi < least.labelSemi) least = here;
      y = here.ancestor;
    }
    return least;
  }

  // Each member's place in the preorder of the tree and its subtree's
  // size; a dominator is always numbered before the vertices it dominates.
  void place(Direction direction) {
    const Vertex* const v = t_.vertices;
    Tables::Placing* const at = t_.placing;
    for (uint32_t w = 1; w <= count_; ++w) at[w].size = 1;
    for (uint32_t w = count_; w >= 2; --w)
      at[v[w].idom].size = uint16_t(at[v[w].idom].size + at[w].size);
    for (uint32_t w = 1; w <= count_; ++w) {
      uint32_t order = 0;
      if (w > 1) {
        order = at[v[w].idom].nextChild;
        at[v[w].idom].nextChild = uint16_t(order + at[w].size);
      }
      at[w].nextChild = uint16_t(order + 1);
      Node& node = t_.nodes[members_[v[w].member]];
      node.order[direction] = uint16_t(order);
      node.size[direction] = at[w].size;
    }
  }

  const SearchMap& map_;
  Tables& t_;
  const uint32_t component_;
  const uint16_t* const members_;
  const uint32_t count_;
  uint32_t found_ = 0, height_ = 0, parts_ = 0;  // of splitWithoutRoot
};

WarpCuts::WarpCuts(const SearchMap& map) : map_(map) {
  // Room for a component's warps either way: each sector's out-warps and
  // in-warps within it are no more than the larger of its two counts.
  size_t warps = 0;
  for (uint32_t s = 1; s <= map.count(); ++s)
    warps += std::max<size_t>(map.node(uint16_t(s)).outCount,
                              map.node(uint16_t(s)).inCount);
  Tables tables(map.count(), warps);
  const Components components(map, tables);
  roots_.resize(components.count());
  for (uint32_t c = 0; c < components.count(); ++c) {
    const uint16_t* members = tables.members + tables.starts[c];
    roots_[c] = members[0];
    if (tables.starts[c + 1] - tables.starts[c] < 3) continue;
    Dominators dominators(map, tables, c);
    dominators.build(kFromRoot);
    dominators.build(kToRoot);
    dominators.splitWithoutRoot();
  }
  nodes_ = std::move(tables.nodes);
}

void WarpCuts::fetchNeighbours(uint16_t s) const {
  const SearchMap::Node& node = map_.node(s);
  __builtin_prefetch(&nodes_[s]);
  for (int k = 0; k < node.outCount; ++k)
    __builtin_prefetch(&nodes_[node.out[k]]);
}

// A sector outside t's component, upstream of it, often warps straight
// into it: one warp is looked ahead.
bool WarpCuts::reaches(uint16_t from, uint16_t to, uint16_t removed) const {
  if (reachesWithin(from, to, removed)) return true;
  const SearchMap::Node& node = map_.node(from);
  for (int k = 0; k < node.outCount; ++k) {
    const uint16_t next = node.out[k];
    if (next == to) return true;
    if (next != removed && next != from && reachesWithin(next, to, removed))
      return true;
  }
  return false;
}

bool WarpCuts::reachesWithin(uint16_t from, uint16_t to,
                             uint16_t removed) const {
  const Node& a = nodes_[from];
  const Node& b = nodes_[to];
  const Node& cut = nodes_[removed];
  if (a.component != b.component) return false;
  if (cut.component != a.component) return true;
  if (removed == roots_[a.component]) return a.rootless == b.rootless;
  return !dominates(cut, a, kToRoot) && !dominates(cut, b, kFromRoot);
}
