// The sector map: one QVSector per sector number, held by QVSectorArray.
//
// A sector knows the sectors it warps out to (at most six) and the sectors
// that warp into it, each list in the order the warps were added, plus an
// explored byte (0 = not explored, anything else = explored, kept as read so
// that a database byte of 7 is written back as 7).
//
// QVSectorArray is the whole known universe. Its readers fill it from the
// four sources, its writer saves it as a binary database, setOneWayStatus
// marks the warps without a return warp, and findBubbles searches it. The
// readers, the writer and the search are thin entry points, each defined in
// the unit of its concern: SectorDataFile, PlotCapture and SectorDatabase
// here in the map, BubbleSearch in the search.
#ifndef ZARNOOK_MAP_QVSECTOR_H
#define ZARNOOK_MAP_QVSECTOR_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "map/QVWarp.h"

class QVBubbleSet;

class QVSector {
 public:
  static constexpr int kMaxOutWarps = 6;

  // Adds an in-warp unless one from the same sector is present.
  void addInWarp(const QVWarp& w);
  // Adds an out-warp unless one to the same sector is present. A seventh
  // distinct out-warp ends the run with FileError(205): the sources disagree
  // about the universe.
  void addOutWarp(const QVWarp& w);
  bool hasInWarp(uint16_t s) const;
  bool hasOutWarp(uint16_t s) const;
  // The index of the out-warp to s, or -1 when there is none.
  int outIndexOf(uint16_t s) const;

  int outCount() const { return outCount_; }
  const QVWarp& outWarp(int i) const { return outWarps_[i]; }
  QVWarp& outWarp(int i) { return outWarps_[i]; }
  size_t inCount() const { return inWarps_.size(); }
  const QVWarp& inWarp(size_t i) const { return inWarps_[i]; }
  QVWarp& inWarp(size_t i) { return inWarps_[i]; }

  unsigned char explored = 0;

 private:
  friend class QVSectorArray;  // adds paired warps without a list search

  QVWarp outWarps_[kMaxOutWarps];
  uint8_t outCount_ = 0;
  std::vector<QVWarp> inWarps_;
};

class QVSectorArray {
 public:
  // A table of one empty sector.
  QVSectorArray();

  // Replaces the table with `n` empty sectors.
  void rebuild(uint16_t n);

  uint16_t count() const { return uint16_t(items_.size()); }
  // Sector by number, 1 to count().
  QVSector& sector(uint16_t number) { return items_[number - 1u]; }
  const QVSector& sector(uint16_t number) const { return items_[number - 1u]; }

  // Adds the warp from -> to as an out-warp of `from` and the matching
  // in-warp of `to`, both two-way. Both numbers must be in the table.
  void addWarp(uint16_t from, uint16_t to);

  // Marks each warp one-way when the sector's own lists hold no warp in the
  // opposite direction. In-warps of a sector without out-warps are left as
  // they are. Shows progress every 50th sector and at the last.
  void setOneWayStatus();

  // Loads a sector data file: each line "sector target target ..." marks the
  // sector explored and adds its warps. Ends the run on bad data.
  void readWarpData(std::FILE* in);

  // Loads a capture of course plots: every step of every route becomes a
  // warp, and every step after the first sets its sector's explored flag.
  void readPlotData(std::FILE* in);

  // Reads and judges a database header; ends the run with FileError(204)
  // unless it is valid. Returns the universe size it names.
  static uint16_t readDatabaseHeader(std::FILE* in);

  // Loads the records of a binary database whose header has been read.
  void readBinaryData(std::FILE* in);

  // Writes the header and one record per sector to a fresh binary stream;
  // ends the run with FileError(203) on any failed write.
  void writeBinaryData(std::FILE* out) const;

  // Tries every sector as the primary entrance of a bubble and records the
  // bubbles found in `prospects`. Stops early on a space key or when
  // `prospects` is full.
  void findBubbles(QVBubbleSet& prospects);

 private:
  std::vector<QVSector> items_;
};

#endif
