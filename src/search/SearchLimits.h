// What a bubble search may find, gathered once from the run's settings and
// handed to the search: sizes, entrances, the multiplier, how many bubbles
// may be kept, and the modes that change how bubbles grow.
#ifndef ZARNOOK_SEARCH_SEARCHLIMITS_H
#define ZARNOOK_SEARCH_SEARCHLIMITS_H

#include <cstdint>

struct SearchLimits {
  uint16_t minSectors = 5;      // /m: a bubble has more members than this
  uint16_t maxSectors = 50;     // /x
  uint8_t maxEntrances = 1;     // /e
  float entMultiplier = 2.0f;   // /z
  uint32_t maxBubbles = 1024;   // /r: the prospect set's capacity
  bool tunnelEntrance = false;  // /t: one neighbour inside per attempt
  bool avoidUnexplored = false; // /a: every unexplored sector is uncharted
  bool bogusBubbles = false;    // /f: keep only fake bubbles

  // The most sectors a bubble may hold.
  uint32_t bubbleCapacity() const {
    return uint32_t(maxSectors) + maxEntrances;
  }
};

#endif
