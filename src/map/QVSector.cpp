#include "map/QVSector.h"

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "base/Progress.h"

QVSectorArray Globals::sectors;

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

// Room for this many in-warps is made at the first: most sectors have no
// more, and growing the list one warp at a time costs a loaded map most of
// its allocations.
constexpr size_t kFirstInWarps = 4;

// Out-warps and in-warps are always added in pairs, so an in-warp from
// `from` exists at `to` exactly when `from` already has the out-warp. Testing
// the short out-warp list spares a search of a long in-warp list.

void QVSectorArray::addWarp(uint16_t from, uint16_t to) {
  QVSector& source = sector(from);
  if (source.hasOutWarp(to)) return;
  source.addOutWarp(QVWarp{to, false});
  std::vector<QVWarp>& in = sector(to).inWarps_;
  if (in.empty()) in.reserve(kFirstInWarps);
  in.push_back(QVWarp{from, false});
}

// A warp has a return warp when the sector's own lists hold the opposite
// direction: warps are added in pairs, so sector t is among this sector's
// in-warps exactly when t warps here. One walk over the in-warps therefore
// decides both lists, without touching any other sector.
void QVSectorArray::setOneWayStatus() {
  const uint16_t total = count();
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
