// The run settings.
//
// Settings are given their defaults before main runs and are changed only
// while the command line is read (and totalSectors when a database header is
// accepted). They are read at the edge of the program: by main, by the
// messages of the abnormal ends that print them, and by the thin named entry
// points of the map, the search and the report, which hand the values on to
// the units that do the work.
#ifndef ZARNOOK_BASE_GLOBALS_H
#define ZARNOOK_BASE_GLOBALS_H

#include <cstdint>

class QVSectorArray;

class Globals {
 public:
  static uint16_t minSectors;
  static uint16_t maxSectors;
  static uint16_t totalSectors;
  static uint8_t maxEntrances;
  static float entMultiplier;
  static bool tunnelEntrance;
  static bool avoidUnexplored;
  static bool bogusBubbles;
  static bool gobbleMemory;
  // The program's version, shown in the banner and written into every
  // database header.
  static constexpr uint8_t minorVersion = 14;
  static constexpr uint8_t majorVersion = 0;
  static uint32_t maxBubbles;
  // The one sector table of the run, defined with the table's unit so that
  // the settings depend on nothing.
  static QVSectorArray sectors;

  // The most sectors a bubble may hold: maxSectors + maxEntrances.
  static uint32_t bubbleCapacity() {
    return uint32_t(maxSectors) + maxEntrances;
  }
};

#endif
