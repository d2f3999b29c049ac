#include "search/WarpCuts.h"

#include <algorithm>

#include "search/SearchMap.h"

// The strongly connected components of the map (Tarjan's algorithm, with
// an explicit stack): each sector's component, and the sectors of each
// component together.
class WarpCuts::Components {
 public:
  explicit Components(const SearchMap& map)
      : map_(map),
        found_(size_t(map.count()) + 1, 0),
        low_(size_t(map.count()) + 1, 0),
        component_(size_t(map.count()) + 1, kOpen) {
    for (uint32_t s = 1; s <= map.count(); ++s)
      if (found_[s] == 0) search(uint16_t(s));
  }

  uint32_t count() const { return uint32_t(starts_.size()); }
  uint16_t of(uint16_t s) const { return uint16_t(component_[s]); }
  // The sectors of component c, the first of them its root.
  const uint16_t* begin(uint32_t c) const { return members_.data() + starts_[c]; }
  const uint16_t* end(uint32_t c) const {
    return members_.data() + (c + 1 < count() ? starts_[c + 1] : members_.size());
  }

 private:
  static constexpr uint32_t kOpen = UINT32_MAX;

  struct Frame {
    uint16_t sector;
    int next;
  };

  void search(uint16_t root) {
    frames_.assign(1, Frame{root, 0});
    open(root);
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      const uint16_t s = top.sector;
      const SearchMap::Node& node = map_.node(s);
      if (top.next < node.outCount) {
        const uint16_t t = node.out[top.next++];
        if (found_[t] == 0) {
          open(t);
          frames_.push_back(Frame{t, 0});
        } else if (component_[t] == kOpen) {
          low_[s] = std::min(low_[s], found_[t]);
        }
        continue;
      }
      frames_.pop_back();
      if (!frames_.empty()) {
        const uint16_t parent = frames_.back().sector;
        low_[parent] = std::min(low_[parent], low_[s]);
      }
      if (low_[s] == found_[s]) close(s);
    }
  }

  void open(uint16_t s) {
    found_[s] = low_[s] = ++counter_;
    stack_.push_back(s);
  }

  // Pops the component whose first sector is s off the stack; s is put
  // first, as its root.
  void close(uint16_t s) {
    const uint32_t c = count();
    starts_.push_back(uint32_t(members_.size()));
    members_.push_back(s);
    for (;;) {
      const uint16_t t = stack_.back();
      stack_.pop_back();
      component_[t] = c;
      if (t == s) break;
      members_.push_back(t);
    }
  }

  const SearchMap& map_;
  std::vector<uint32_t> found_;  // order of discovery; 0 = not yet found
  std::vector<uint32_t> low_;
  std::vector<uint32_t> component_;
  uint32_t counter_ = 0;
  std::vector<Frame> frames_;
  std::vector<uint16_t> stack_;
  std::vector<uint32_t> starts_;
  std::vector<uint16_t> members_;
};

// The dominator tree of one component from its root, along the warps or
// against them (Lengauer and Tarjan's algorithm, in its simple form with
// path compression). The component is strongly connected, so its root
// reaches every member either way without leaving it. Sectors are numbered
// in the order a depth-first search finds them; every array but number_ is
// indexed by that number, and 0 is no sector.
class WarpCuts::Dominators {
 public:
  Dominators(const SearchMap& map, const Components& components)
      : map_(map), components_(components), number_(size_t(map.count()) + 1) {
    const size_t room = size_t(map.count()) + 1;
    for (std::vector<uint32_t>* array :
         {&sector_, &parent_, &semi_, &idom_, &ancestor_, &label_,
          &bucketHead_, &bucketNext_})
      array->assign(room, 0);
  }

  // Fills in order[direction] and size[direction] of every member of
  // component c.
  void build(uint32_t c, Direction direction, std::vector<Node>& nodes) {
    direction_ = direction;
    component_ = c;
    const uint32_t n = number(*components_.begin(c));
    for (uint32_t w = n; w >= 2; --w) {
      forEachPredecessor(uint16_t(sector_[w]), [&](uint16_t p) {
        const uint32_t u = eval(number_[p]);
        if (semi_[u] < semi_[w]) semi_[w] = semi_[u];
      });
      bucketNext_[w] = bucketHead_[semi_[w]];
      bucketHead_[semi_[w]] = w;
      const uint32_t p = parent_[w];
      ancestor_[w] = p;
      for (uint32_t v = bucketHead_[p]; v != 0; v = bucketNext_[v]) {
        const uint32_t u = eval(v);
        idom_[v] = semi_[u] < semi_[v] ? u : p;
      }
      bucketHead_[p] = 0;
    }
    for (uint32_t w = 2; w <= n; ++w)
      if (idom_[w] != semi_[w]) idom_[w] = idom_[idom_[w]];
    place(n, direction, nodes);
  }

 private:
  // The next sectors of the search from s: along the warps from the root,
  // against them to it; the previous ones the other way round.
  template <typename Visit>
  void forEachSuccessor(uint16_t s, Visit visit) const {
    forEachAcross(s, direction_ == kFromRoot, visit);
  }

  template <typename Visit>
  void forEachPredecessor(uint16_t s, Visit visit) const {
    forEachAcross(s, direction_ == kToRoot, visit);
  }

  // The members of the component that s warps to, or that warp to s.
  template <typename Visit>
  void forEachAcross(uint16_t s, bool alongWarps, Visit visit) const {
    const SearchMap::Node& node = map_.node(s);
    if (alongWarps) {
      for (int k = 0; k < node.outCount; ++k) visitInside(node.out[k], visit);
    } else {
      const uint16_t* sources = map_.inSources(node);
      for (uint32_t k = 0; k < node.inCount; ++k) visitInside(sources[k], visit);
    }
  }

  template <typename Visit>
  void visitInside(uint16_t s, Visit visit) const {
    if (components_.of(s) == component_) visit(s);
  }

  // Numbers the component depth-first from `root`; returns how many.
  uint32_t number(uint16_t root) {
    for (const uint16_t* s = components_.begin(component_);
         s != components_.end(component_); ++s)
      number_[*s] = 0;
    uint32_t count = 0;
    stack_.assign(1, root);
    parents_.assign(1, 0);
    while (!stack_.empty()) {
      const uint16_t s = stack_.back();
      const uint32_t parent = parents_.back();
      stack_.pop_back();
      parents_.pop_back();
      if (number_[s] != 0) continue;
      const uint32_t w = ++count;
      number_[s] = w;
      sector_[w] = s;
      parent_[w] = parent;
      semi_[w] = label_[w] = w;
      idom_[w] = ancestor_[w] = bucketHead_[w] = 0;
      forEachSuccessor(s, [&](uint16_t t) {
        if (number_[t] == 0) {
          stack_.push_back(t);
          parents_.push_back(w);
        }
      });
    }
    return count;
  }

  // The member of the compressed path above v with the least semidominator.
  uint32_t eval(uint32_t v) {
    if (ancestor_[v] == 0) return v;
    path_.clear();
    for (uint32_t x = v; ancestor_[ancestor_[x]] != 0; x = ancestor_[x])
      path_.push_back(x);
    for (auto x = path_.rbegin(); x != path_.rend(); ++x) {
      const uint32_t a = ancestor_[*x];
      if (semi_[label_[a]] < semi_[label_[*x]]) label_[*x] = label_[a];
      ancestor_[*x] = ancestor_[a];
    }
    return label_[v];
  }

  // Each member's place in the preorder of the tree and its subtree's
  // size; a dominator is always numbered before the sectors it dominates.
  void place(uint32_t n, Direction direction, std::vector<Node>& nodes) {
    std::vector<uint32_t>& size = bucketNext_;  // free again by now
    std::vector<uint32_t>& next = ancestor_;
    for (uint32_t w = 1; w <= n; ++w) size[w] = 1;
    for (uint32_t w = n; w >= 2; --w) size[idom_[w]] += size[w];
    for (uint32_t w = 1; w <= n; ++w) {
      Node& node = nodes[sector_[w]];
      const uint32_t order = w == 1 ? 0 : next[idom_[w]];
      if (w > 1) next[idom_[w]] += size[w];
      next[w] = order + 1;
      node.order[direction] = uint16_t(order);
      node.size[direction] = uint16_t(size[w]);
    }
  }

  const SearchMap& map_;
  const Components& components_;
  Direction direction_ = kFromRoot;
  uint32_t component_ = 0;
  std::vector<uint32_t> number_;  // by sector
  std::vector<uint32_t> sector_, parent_, semi_, idom_, ancestor_, label_;
  std::vector<uint32_t> bucketHead_, bucketNext_;
  std::vector<uint16_t> stack_;
  std::vector<uint32_t> parents_;
  std::vector<uint32_t> path_;
};

WarpCuts::WarpCuts(const SearchMap& map)
    : map_(map), nodes_(size_t(map.count()) + 1) {
  const Components components(map);
  Dominators dominators(map, components);
  roots_.resize(components.count());
  for (uint32_t c = 0; c < components.count(); ++c) {
    roots_[c] = *components.begin(c);
    for (const uint16_t* s = components.begin(c); s != components.end(c); ++s)
      nodes_[*s].component = uint16_t(c);
    if (components.end(c) - components.begin(c) < 3) continue;
    dominators.build(c, kFromRoot, nodes_);
    dominators.build(c, kToRoot, nodes_);
  }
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
  if (removed == roots_[a.component]) return false;
  return !dominates(cut, a, kToRoot) && !dominates(cut, b, kFromRoot);
}
