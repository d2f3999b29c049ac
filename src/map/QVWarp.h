// One entry of a sector's warp list: the sector at the other end and whether
// the warp has no return warp. Readers create every warp two-way; only the
// one-way pass of the sector table sets the flag.
#ifndef ZARNOOK_MAP_QVWARP_H
#define ZARNOOK_MAP_QVWARP_H

#include <cstdint>

struct QVWarp {
  uint16_t sector = 0;
  bool oneWay = false;
};

#endif
