#include "search/SearchMap.h"

// One pass in sector order over the table; whether each target is
// uncharted is looked up in a small table made first, so that no step
// reads a sector elsewhere in the large one.
SearchMap::SearchMap(const QVSectorArray& map, bool avoidUnexplored)
    : count_(map.count()),
      nodes_(size_t(map.count()) + 1, TableStart::kZeroedAtOnce) {
  // With /a every unexplored sector is uncharted; otherwise a member is
  // uncharted when nothing at all is known of it, and a warp target when
  // it leads nowhere.
  std::vector<uint8_t> unchartedTarget(size_t(map.count()) + 1);
  for (uint32_t s = 1; s <= map.count(); ++s) {
    const QVSector& sector = map.sector(uint16_t(s));
    unchartedTarget[s] =
        avoidUnexplored ? !sector.explored : sector.outCount() == 0;
  }
  for (uint32_t s = 1; s <= map.count(); ++s) {
    const QVSector& sector = map.sector(uint16_t(s));
    Node& node = nodes_[s];
    node.outCount = uint8_t(sector.outCount());
    node.oneWayMask = 0;
    node.unchartedOutMask = 0;
    for (int k = 0; k < sector.outCount(); ++k) {
      const QVWarp& warp = sector.outWarp(k);
      node.out[k] = warp.sector;
      if (warp.oneWay) node.oneWayMask |= uint8_t(1u << k);
      if (unchartedTarget[warp.sector])
        node.unchartedOutMask |= uint8_t(1u << k);
    }
    const bool dark = !sector.explored;
    node.unchartedMember =
        avoidUnexplored ? dark : dark && sector.outCount() == 0;
    node.inCount = uint16_t(sector.inCount());
    node.farStart = uint32_t(farSources_.size());
    for (size_t k = 0; k < sector.inCount(); ++k) {
      const uint16_t source = sector.inWarp(k).sector;
      if (node.inCount <= kNearInWarps)
        node.nearIn[k] = source;
      else
        farSources_.push_back(source);
    }
  }
}

uint32_t SearchMap::waysOut(uint16_t s, uint16_t removed,
                            uint32_t most) const {
  const Node& node = nodes_[s];
  uint32_t ways = 0;
  for (int k = 0; k < node.outCount && ways < most; ++k)
    ways += node.out[k] != removed && node.out[k] != s;
  return ways;
}

uint32_t SearchMap::waysIn(uint16_t s, uint16_t removed, uint32_t most) const {
  const Node& node = nodes_[s];
  const uint16_t* sources = inSources(node);
  uint32_t ways = 0;
  for (uint32_t k = 0; k < node.inCount && ways < most; ++k)
    ways += sources[k] != removed && sources[k] != s;
  return ways;
}
