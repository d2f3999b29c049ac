#include "QVSector.h"

#include <algorithm>

#include "AbEnds.h"
#include "BubbleSearch.h"
#include "Globals.h"
#include "PlotCapture.h"
#include "SectorDataFile.h"
#include "SectorDatabase.h"

// ---------------------------------------------------------------------------
// Sectors and the sector table

void QVSector::addInWarp(const QVWarp& w) {
  if (!hasInWarp(w.sector)) inWarps_.push_back(w);
}

void QVSector::addOutWarp(const QVWarp& w) {
  if (hasOutWarp(w.sector)) return;
  if (outCount_ == kMaxOutWarps) FileError(kTooManyWarps);
  outWarps_[outCount_++] = w;
}

bool QVSector::hasInWarp(uint16_t s) const {
  for (const QVWarp& w : inWarps_)
    if (w.sector == s) return true;
  return false;
}

bool QVSector::hasOutWarp(uint16_t s) const { return outIndexOf(s) >= 0; }

int QVSector::outIndexOf(uint16_t s) const {
  for (int i = 0; i < outCount_; ++i)
    if (outWarps_[i].sector == s) return i;
  return -1;
}

QVSectorArray::QVSectorArray() : items_(1) {}

void QVSectorArray::rebuild(uint16_t n) {
  std::vector<QVSector> fresh(n);
  items_.swap(fresh);
}

// Out-warps and in-warps are always added in pairs, so an in-warp from
// `from` exists at `to` exactly when `from` already has the out-warp. Testing
// the short out-warp list spares a search of a long in-warp list.
void QVSectorArray::addWarp(uint16_t from, uint16_t to) {
  QVSector& source = sector(from);
  if (source.hasOutWarp(to)) return;
  source.addOutWarp(QVWarp{to, false});
  sector(to).inWarps_.push_back(QVWarp{from, false});
}

// Formatted by hand: the search shows thousands of counters, and a
// formatted print of each is a noticeable share of a fast run.
void showProgress(unsigned long value) {
  constexpr size_t kWidth = 5;
  constexpr char kBackspaces[kWidth + 1] = "\b\b\b\b\b";
  char text[kWidth + 20];
  char* end = text + sizeof text;
  char* start = formatNumber(end, value, kWidth) - kWidth;
  std::copy(kBackspaces, kBackspaces + kWidth, start);
  std::fwrite(start, 1, size_t(end - start), stdout);
  std::fflush(stdout);
}

// A warp has a return warp when the sector's own lists hold the opposite
// direction: warps are added in pairs, so sector t is among this sector's
// in-warps exactly when t warps here. One walk over the in-warps therefore
// decides both lists, without touching any other sector.
void QVSectorArray::setOneWayStatus() {
  const uint16_t total = Globals::totalSectors;
  for (uint32_t i = 1; i <= total; ++i) {
    if (i % kProgressInterval == 0 || i == total) showProgress(i);
    QVSector& s = sector(uint16_t(i));
    uint32_t returned = 0;  // bit k: out-warp k has a return warp
    for (size_t k = 0; k < s.inCount(); ++k) {
      QVWarp& in = s.inWarp(k);
      const int out = s.outIndexOf(in.sector);
      if (out >= 0) {
        in.oneWay = false;
        returned |= 1u << out;
      } else if (s.outCount() > 0) {
        in.oneWay = true;
      }
    }
    for (int k = 0; k < s.outCount(); ++k)
      s.outWarp(k).oneWay = !(returned >> k & 1u);
  }
}

// ---------------------------------------------------------------------------
// Sources and the database, each read or written by its own unit

void QVSectorArray::readWarpData(std::FILE* in) {
  loadSectorDataFile(*this, in);
}

void QVSectorArray::readPlotData(std::FILE* in) { loadPlotCapture(*this, in); }

uint16_t QVSectorArray::readDatabaseHeader(std::FILE* in) {
  return ::readDatabaseHeader(in);
}

void QVSectorArray::readBinaryData(std::FILE* in) { loadDatabase(*this, in); }

void QVSectorArray::writeBinaryData(std::FILE* out) const {
  saveDatabase(*this, out);
}

void QVSectorArray::findBubbles(QVBubbleSet& prospects) {
  BubbleSearch(*this, prospects).run();
}
