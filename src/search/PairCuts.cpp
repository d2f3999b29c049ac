#include "search/PairCuts.h"

#include "search/GrowthRule.h"
#include "search/SearchMap.h"

namespace {

// The label's part kept in a slot of the table; its low bits choose the
// slot.
constexpr uint64_t kKeyBits = ~uint64_t(0xFFFFFFFF);

// A fixed pseudo-random number for each pair of sectors: the labels only
// need to be unrelated to the map, not secret, and the same every run.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// The tables by sector share one zeroed block of huge pages: on the
// expander of 65535 sectors with two entrances, tables of their own cost
// the run 931 page faults instead of 481, and a sixth more CPU time.
PairCuts::PairCuts(const SearchMap& map)
    : map_(map),
      tables_(TableStart::kZeroedAtOnce, [&](auto&& carve) {
        const size_t sectors = size_t(map.count()) + 1;
        carve(parent_, sectors);
        carve(order_, sectors);
        carve(subtree_, sectors);
        carve(sectors_, sectors);
        carve(solidComponent_, sectors);
      }) {
  spanForest();
  labelForest();
  fillTable();
  findJoined();
  // The labels are needed no more.
  slots_ = Table<uint64_t>();
  findComponents();
  nameComponentsNear();
}

bool PairCuts::canJoin(const SearchMap& map) {
  for (uint32_t v = 1; v <= map.count(); ++v) {
    const SearchMap::Node& node = map.node(uint16_t(v));
    for (int k = 0; k < node.outCount; ++k)
      if (GrowthRule::joinsParts(node, uint16_t(v), k)) return true;
  }
  return false;
}

PairCuts::Warps PairCuts::warpsOf(uint16_t v) const {
  const SearchMap::Node& node = map_.node(v);
  Warps warps;
  for (int k = 0; k < node.outCount; ++k) {
    if (!GrowthRule::joinsParts(node, v, k)) continue;
    warps.labels[warps.count] = label(v, node.out[k]);
    warps.outIndex[warps.count++] = uint8_t(k);
  }
  return warps;
}

// A warp of the forest carries its subtree's label, any other its random
// one.
uint64_t PairCuts::label(uint16_t v, uint16_t w) const {
  if (parent_[w] == v) return subtree_[w];
  if (parent_[v] == w) return subtree_[v];
  const uint32_t low = v < w ? v : w;
  const uint32_t high = v < w ? w : v;
  return mix(uint64_t(low) << 16 | high);
}

// Breadth first over the two-way warps, each sector noting where it was
// reached from; order_ lists the sectors as they were reached.
void PairCuts::spanForest() {
  uint32_t reached = 0;
  for (uint32_t root = 1; root <= map_.count(); ++root) {
    if (parent_[root] != 0) continue;
    parent_[root] = uint16_t(root);
    order_[reached++] = uint16_t(root);
    for (uint32_t i = reached - 1; i < reached; ++i) {
      const uint16_t v = order_[i];
      const SearchMap::Node& node = map_.node(v);
      for (int k = 0; k < node.outCount; ++k) {
        const uint16_t w = node.out[k];
        if (!GrowthRule::joinsParts(node, v, k) || parent_[w] != 0) continue;
        parent_[w] = v;
        order_[reached++] = w;
      }
    }
  }
}

// Each sector first gathers the random labels of its warps outside the
// forest (a warp inside its subtree is counted at both ends and cancels),
// then, last reached first, hands its subtree's total to its parent.
void PairCuts::labelForest() {
  const uint32_t count = map_.count();
  for (uint32_t v = 1; v <= count; ++v) {
    const SearchMap::Node& node = map_.node(uint16_t(v));
    uint64_t own = 0;
    for (int k = 0; k < node.outCount; ++k) {
      const uint16_t w = node.out[k];
      if (!GrowthRule::joinsParts(node, uint16_t(v), k) || parent_[w] == v ||
          parent_[v] == w)
        continue;
      own ^= label(uint16_t(v), w);
    }
    subtree_[v] = own;
  }
  for (uint32_t i = count; i-- > 0;) {
    const uint16_t v = order_[i];
    if (parent_[v] != v) subtree_[parent_[v]] ^= subtree_[v];
  }
}

int PairCuts::setLabels(const Warps& warps, SetLabels labels) {
  const int sets = warps.count < 2 ? 1 : 1 << (warps.count - 1);
  labels[0] = 0;
  for (int m = 1; m < sets; ++m)
    labels[m] = labels[m & (m - 1)] ^ warps.labels[__builtin_ctz(m)];
  return sets;
}

void PairCuts::fillTable() {
  uint64_t entries = 0;
  for (uint32_t v = 1; v <= map_.count(); ++v) {
    int twoWay = 0;
    const SearchMap::Node& node = map_.node(uint16_t(v));
    for (int k = 0; k < node.outCount; ++k)
      twoWay += GrowthRule::joinsParts(node, uint16_t(v), k) ? 1 : 0;
    if (twoWay >= 2) entries += (1u << (twoWay - 1)) - 1;
  }
  uint64_t slots = 64;
  while (slots < 2 * entries) slots *= 2;
  slots_ = Table<uint64_t>(slots, TableStart::kZeroedAtOnce);
  slotMask_ = slots - 1;
  SetLabels labels;
  for (uint32_t v = 1; v <= map_.count(); ++v) {
    const int sets = setLabels(warpsOf(uint16_t(v)), labels);
    for (int m = 1; m < sets; ++m) insert(labels[m], uint16_t(v));
  }
}

// A slot holds the label's upper 32 bits, and up to two sectors with a set
// of that label; both names 0 once a third one has it.
void PairCuts::insert(uint64_t label, uint16_t owner) {
  const uint64_t key = label & kKeyBits;
  if (key == 0) return;  // taken as a possible split whenever asked
  for (uint64_t i = label;; ++i) {
    uint64_t& slot = slots_[i & slotMask_];
    if (slot == 0) {
      slot = key | uint64_t(owner) << 16;
      return;
    }
    if ((slot & kKeyBits) != key) continue;
    const uint16_t first = uint16_t(slot >> 16);
    const uint16_t second = uint16_t(slot);
    if (first == 0 || first == owner || second == owner) return;
    slot = second == 0 ? slot | owner : key;
    return;
  }
}

// The sectors whose sets have the label, in `owners` (two at most; true
// with none named when more have), and whether any has.
bool PairCuts::holders(uint64_t label, uint16_t owners[2]) const {
  owners[0] = owners[1] = 0;
  const uint64_t key = label & kKeyBits;
  if (key == 0) return true;
  for (uint64_t i = label;; ++i) {
    const uint64_t slot = slots_[i & slotMask_];
    if (slot == 0) return false;
    if ((slot & kKeyBits) != key) continue;
    owners[0] = uint16_t(slot >> 16);
    owners[1] = uint16_t(slot);
    return true;
  }
}

// Removing v and a sector q leaves parts; the warps of v into one of them,
// A, have the label of q's warps into it (or zero, when v alone cuts it
// off), and split the neighbours in A from v's others. Every set of v's
// warps whose label is zero or another sector's splits its neighbours so,
// but when that sector is v's own neighbour: the pairs with that neighbour
// do not count, as it is removed (every warp between v and a neighbour has
// the label of a set of both). The neighbours no set splits stay joined. A
// sector whose neighbours all stay joined is solid, for now marked
// kSeveral.
void PairCuts::findJoined() {
  SetLabels labels;
  for (uint32_t v = 1; v <= map_.count(); ++v) {
    const Warps warps = warpsOf(uint16_t(v));
    const SearchMap::Node& node = map_.node(uint16_t(v));
    const int sets = setLabels(warps, labels);
    const uint32_t every = (1u << warps.count) - 1;
    uint32_t split[QVSector::kMaxOutWarps] = {};
    uint32_t anySplit = 0;
    for (int m = 1; m < sets; ++m) {
      uint16_t owners[2] = {0, 0};
      if (labels[m] != 0 && !holders(labels[m], owners)) continue;
      uint32_t among = labels[m] == 0 || owners[0] == 0 ? every : 0;
      for (uint16_t owner : owners) {
        if (owner == 0 || owner == v) continue;
        uint32_t without = every;
        for (int i = 0; i < warps.count; ++i)
          if (node.out[warps.outIndex[i]] == owner) without &= ~(1u << i);
        among |= without;
      }
      for (int i = 0; i < warps.count; ++i) {
        if (!(among >> i & 1u)) continue;
        split[i] |= among & ((m >> i & 1) ? ~uint32_t(m) : uint32_t(m));
        anySplit |= split[i];
      }
    }
    Sector& sector = sectors_[v];
    for (int i = 0; i < warps.count; ++i) {
      const uint32_t together = every & ~split[i] & ~(1u << i);
      for (int j = 0; j < warps.count; ++j)
        if (together >> j & 1u)
          sector.joined[warps.outIndex[i]] |= uint8_t(1u << warps.outIndex[j]);
    }
    if (anySplit == 0) solidComponent_[v] = kSeveral;
  }
}

bool PairCuts::isSolid(uint16_t v) const { return solidComponent_[v] != 0; }

// The components of the solid sectors joined by two-way warps, numbered
// from 1, breadth first.
void PairCuts::findComponents() {
  uint32_t named = 0;
  for (uint32_t root = 1; root <= map_.count(); ++root) {
    if (solidComponent_[root] != kSeveral) continue;
    solidComponent_[root] = ++named;
    uint32_t reached = 0;
    order_[reached++] = uint16_t(root);
    for (uint32_t i = 0; i < reached; ++i) {
      const uint16_t v = order_[i];
      const SearchMap::Node& node = map_.node(v);
      for (int k = 0; k < node.outCount; ++k) {
        const uint16_t w = node.out[k];
        if (!GrowthRule::joinsParts(node, v, k) ||
            solidComponent_[w] != kSeveral)
          continue;
        solidComponent_[w] = named;
        order_[reached++] = w;
      }
    }
  }
}

// The solid components a sector lies in or next to, at most seven.
int PairCuts::componentsNear(uint16_t v, uint32_t components[]) const {
  if (isSolid(v)) {
    components[0] = solidComponent_[v];
    return 1;
  }
  int count = 0;
  const SearchMap::Node& node = map_.node(v);
  for (int k = 0; k < node.outCount; ++k) {
    if (!GrowthRule::joinsParts(node, v, k)) continue;
    const uint32_t component = solidComponent_[node.out[k]];
    bool known = component == 0;
    for (int i = 0; i < count && !known; ++i)
      known = components[i] == component;
    if (!known) components[count++] = component;
  }
  return count;
}

void PairCuts::nameComponentsNear() {
  uint32_t components[QVSector::kMaxOutWarps + 1];
  for (uint32_t v = 1; v <= map_.count(); ++v) {
    const int count = componentsNear(uint16_t(v), components);
    sectors_[v].component =
        count == 0 ? 0 : count == 1 ? components[0] : kSeveral;
  }
}

bool PairCuts::shareComponent(uint16_t u, uint16_t v) const {
  const uint32_t near = sectors_[u].component;
  const uint32_t other = sectors_[v].component;
  if (near == 0 || other == 0) return false;
  if (near != kSeveral && other != kSeveral) return near == other;
  uint32_t mine[QVSector::kMaxOutWarps + 1];
  uint32_t theirs[QVSector::kMaxOutWarps + 1];
  const int count = componentsNear(u, mine);
  const int otherCount = componentsNear(v, theirs);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < otherCount; ++j)
      if (mine[i] == theirs[j]) return true;
  return false;
}

void PairCuts::joinedAt(uint16_t e,
                        uint8_t joined[QVSector::kMaxOutWarps]) const {
  const SearchMap::Node& node = map_.node(e);
  for (int k = 0; k < QVSector::kMaxOutWarps; ++k)
    joined[k] = sectors_[e].joined[k];
  for (int k = 0; k < node.outCount; ++k) {
    if (node.out[k] == e) continue;
    for (int j = k + 1; j < node.outCount; ++j) {
      if (node.out[j] == e || (joined[k] >> j & 1u)) continue;
      if (!shareComponent(node.out[k], node.out[j])) continue;
      joined[k] |= uint8_t(1u << j);
      joined[j] |= uint8_t(1u << k);
    }
  }
}
