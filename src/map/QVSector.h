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
//
// The table keeps what its sources give, the out-warps, and lays out every
// sector's in-warp list from them, all in one pool, the first time a sector
// is asked for after warps were added: a run that only loads and saves the
// map never needs them, and one pass over all warps is far cheaper than
// adding each in-warp to a sector somewhere else in memory as it comes.
#ifndef ZARNOOK_MAP_QVSECTOR_H
#define ZARNOOK_MAP_QVSECTOR_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/Fault.h"
#include "base/Progress.h"
#include "base/TableMemory.h"
#include "map/QVWarp.h"

class QVBubbleSet;

class QVSector {
 public:
  static constexpr int kMaxOutWarps = 6;

  QVSector() = default;
  ~QVSector() { releaseInWarps(); }
  // Copies are deep: the copy owns its own in-warp list.
  QVSector(const QVSector& other);
  QVSector& operator=(const QVSector& other);

  // Adds an in-warp unless one from the same sector is present. In a table
  // the in-warps are those of the warps added with QVSectorArray::addWarp;
  // this is for a sector on its own.
  void addInWarp(const QVWarp& w);
  // Adds an out-warp unless one to the same sector is present. A seventh
  // distinct out-warp ends the run with FileError(205): the sources disagree
  // about the universe. In a table, add warps with QVSectorArray::addWarp,
  // which keeps both lists paired.
  void addOutWarp(const QVWarp& w);
  bool hasInWarp(uint16_t s) const;
  bool hasOutWarp(uint16_t s) const { return outIndexOf(s) >= 0; }
  // The index of the out-warp to s, or -1 when there is none.
  int outIndexOf(uint16_t s) const {
    for (int i = 0; i < outCount_; ++i)
      if (outTargets_[i] == s) return i;
    return -1;
  }

  int outCount() const { return outCount_; }
  QVWarp outWarp(int i) const {
    return QVWarp{outTargets_[i], (outOneWay_ >> i & 1u) != 0};
  }
  size_t inCount() const { return inCount_; }
  const QVWarp& inWarp(size_t i) const { return inWarps_[i]; }
  QVWarp& inWarp(size_t i) { return inWarps_[i]; }

  unsigned char explored = 0;

 private:
  friend class QVSectorArray;  // keeps the lists of the sectors it holds

  void releaseInWarps();

  // 32 bytes: a table of 65535 sectors fills one 2 MiB page.
  uint8_t outCount_ = 0;
  uint16_t outTargets_[kMaxOutWarps] = {};
  uint8_t outOneWay_ = 0;     // bit k: out-warp k has no return warp
  bool ownsInWarps_ = false;  // else they lie in the table's pool
  uint32_t inCount_ = 0;
  QVWarp* inWarps_ = nullptr;
};

class QVSectorArray {
 public:
  // A table of one empty sector.
  QVSectorArray();
  ~QVSectorArray();
  QVSectorArray(const QVSectorArray&) = delete;
  QVSectorArray& operator=(const QVSectorArray&) = delete;

  // Replaces the table with `n` empty sectors.
  void rebuild(uint16_t n);

  uint16_t count() const { return count_; }
  // Sector by number, 1 to count(), with its in-warp list. The first call
  // after warps were added lays out every sector's list again, so a caller
  // that interleaves adding warps and reading sectors uses loadingSector.
  QVSector& sector(uint16_t number) {
    readyInWarps();
    return items()[number - 1u];
  }
  const QVSector& sector(uint16_t number) const {
    readyInWarps();
    return items()[number - 1u];
  }
  // Sector by number for the readers and the writer, which use only its
  // out-warps and explored flag: its in-warp list is not brought up to date.
  QVSector& loadingSector(uint16_t number) { return items()[number - 1u]; }
  const QVSector& loadingSector(uint16_t number) const {
    return items()[number - 1u];
  }

  // Adds the warp from -> to as an out-warp of `from` and the matching
  // in-warp of `to`, both two-way, unless `from` has it already. False, with
  // nothing added, for a seventh distinct out-warp: the sources disagree
  // about the universe (FileError 205). Both numbers must be in the table.
  // Inline: the loaders add every warp of the universe through it.
  bool addWarp(uint16_t from, uint16_t to) {
    QVSector& source = loadingSector(from);
    if (source.hasOutWarp(to)) return true;
    if (source.outCount_ == QVSector::kMaxOutWarps) return false;
    noteWarp(from, to);
    source.outTargets_[source.outCount_++] = to;
    inWarpsReady_ = false;
    return true;
  }

  // Marks each warp one-way when the sector's own lists hold no warp in the
  // opposite direction. In-warps of a sector without out-warps are left as
  // they are. Shows progress every 50th sector and at the last.
  void setOneWayStatus();

  // The readers and the writer. Each returns what went wrong (a Fault that
  // is ok() when nothing did) instead of ending the run, and shows its
  // progress on `progress`; warps loaded before a fault stay in the table.

  // Loads a sector data file: each line "sector target target ..." marks the
  // sector explored and adds its warps. Warns on standard error, naming the
  // file `name`, of lines that hold a tab.
  Fault readWarpData(std::FILE* in, const char* name,
                     ProgressSink& progress = consoleProgress());

  // Loads a capture of course plots: every step of every route becomes a
  // warp, and every step after the first sets its sector's explored flag.
  Fault readPlotData(std::FILE* in, ProgressSink& progress = consoleProgress());

  // Reads and judges a database header into `sectors`, the universe size it
  // names; FileError(204) unless it is valid.
  static Fault readDatabaseHeader(std::FILE* in, uint16_t& sectors);

  // Loads the records of a binary database whose header has been read.
  Fault readBinaryData(std::FILE* in,
                       ProgressSink& progress = consoleProgress());

  // Writes the header and one record per sector to a fresh binary stream;
  // FileError(203) on any failed write.
  Fault writeBinaryData(std::FILE* out,
                        ProgressSink& progress = consoleProgress()) const;

  // Tries every sector as the primary entrance of a bubble and records the
  // bubbles found in `prospects`. Stops early on a space key or when
  // `prospects` is full.
  void findBubbles(QVBubbleSet& prospects);

 private:
  QVSector* items() const { return static_cast<QVSector*>(memory_.data()); }
  void destroyItems();
  void noteWarp(uint16_t from, uint16_t to);
  template <class Visit>
  void forEachWarpInOrder(Visit visit) const;
  void readyInWarps() const {
    if (!inWarpsReady_) layOutInWarps();
  }
  void layOutInWarps() const;

  TableMemory memory_;  // count_ sectors
  uint16_t count_ = 0;

  // The order the warps were added in, which is the order of every in-warp
  // list. While they come from sectors in ascending order (a database, a
  // sorted sector data file) it is the order of the table's own out-warp
  // lists, sector by sector, and nothing is kept; from the first warp out of
  // that order, every warp is logged (from << 16 | to).
  bool warpsAscending_ = true;
  uint16_t lastFrom_ = 0;
  std::vector<uint32_t> warpLog_;

  mutable TableMemory inWarpPool_;
  mutable bool inWarpsReady_ = true;
};

#endif
