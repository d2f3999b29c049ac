#include "map/QVSector.h"

#include <algorithm>
#include <new>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "base/Progress.h"

QVSectorArray Globals::sectors;

static_assert(sizeof(QVSector) == 32, "a sector fills half a cache line");

QVSector::QVSector(const QVSector& other) { *this = other; }

QVSector& QVSector::operator=(const QVSector& other) {
  if (this == &other) return *this;
  QVWarp* copy = other.inCount_ == 0 ? nullptr : new QVWarp[other.inCount_];
  std::copy(other.inWarps_, other.inWarps_ + other.inCount_, copy);
  releaseInWarps();
  explored = other.explored;
  outCount_ = other.outCount_;
  std::copy(other.outTargets_, other.outTargets_ + kMaxOutWarps, outTargets_);
  outOneWay_ = other.outOneWay_;
  inWarps_ = copy;
  ownsInWarps_ = copy != nullptr;
  inCount_ = other.inCount_;
  return *this;
}

void QVSector::releaseInWarps() {
  if (ownsInWarps_) delete[] inWarps_;
  inWarps_ = nullptr;
  ownsInWarps_ = false;
  inCount_ = 0;
}

// A sector on its own keeps its in-warps in an array of its own, one entry
// longer at each warp.
void QVSector::addInWarp(const QVWarp& w) {
  if (hasInWarp(w.sector)) return;
  const uint32_t count = inCount_;
  QVWarp* grown = new QVWarp[count + 1];
  std::copy(inWarps_, inWarps_ + count, grown);
  grown[count] = w;
  releaseInWarps();
  inWarps_ = grown;
  ownsInWarps_ = true;
  inCount_ = count + 1;
}

void QVSector::addOutWarp(const QVWarp& w) {
  if (hasOutWarp(w.sector)) return;
  if (outCount_ == kMaxOutWarps) FileError(kTooManyWarps);
  outTargets_[outCount_] = w.sector;
  if (w.oneWay) outOneWay_ |= uint8_t(1u << outCount_);
  ++outCount_;
}

bool QVSector::hasInWarp(uint16_t s) const {
  for (uint32_t i = 0; i < inCount_; ++i)
    if (inWarps_[i].sector == s) return true;
  return false;
}

QVSectorArray::QVSectorArray() { rebuild(1); }

QVSectorArray::~QVSectorArray() { destroyItems(); }

void QVSectorArray::destroyItems() {
  QVSector* table = items();
  for (uint32_t i = count_; i > 0; --i) table[i - 1].~QVSector();
  count_ = 0;
}

// The sectors are made in memory that is already zero, in one block, so
// that a table of the whole universe costs a handful of page faults.
void QVSectorArray::rebuild(uint16_t n) {
  destroyItems();
  memory_ = TableMemory();
  inWarpPool_ = TableMemory();
  memory_ = TableMemory(size_t(n) * sizeof(QVSector));
  QVSector* table = items();
  for (uint32_t i = 0; i < n; ++i) new (table + i) QVSector;
  count_ = n;
  warpsAscending_ = true;
  lastFrom_ = 0;
  std::vector<uint32_t>().swap(warpLog_);
  inWarpsReady_ = true;
}

// Called before the warp joins its sector's list, so that the warps
// logged when the order first breaks are exactly the earlier ones.
void QVSectorArray::noteWarp(uint16_t from, uint16_t to) {
  if (warpsAscending_) {
    if (from >= lastFrom_) {
      lastFrom_ = from;
      return;
    }
    forEachWarpInOrder([this](uint16_t earlierFrom, uint16_t earlierTo) {
      warpLog_.push_back(uint32_t(earlierFrom) << 16 | earlierTo);
    });
    warpsAscending_ = false;
  }
  warpLog_.push_back(uint32_t(from) << 16 | to);
}

template <class Visit>
void QVSectorArray::forEachWarpInOrder(Visit visit) const {
  if (!warpsAscending_) {
    for (const uint32_t warp : warpLog_)
      visit(uint16_t(warp >> 16), uint16_t(warp & 0xFFFFu));
    return;
  }
  const QVSector* table = items();
  for (uint32_t from = 1; from <= count_; ++from) {
    const QVSector& source = table[from - 1];
    for (int k = 0; k < source.outCount_; ++k)
      visit(uint16_t(from), source.outTargets_[k]);
  }
}

// Two passes over the warps in the order they were added: the first counts
// each sector's in-warps, which gives every list its place in one pool; the
// second fills the lists in that order.
void QVSectorArray::layOutInWarps() const {
  QVSector* table = items();
  for (uint32_t i = 0; i < count_; ++i) table[i].releaseInWarps();
  forEachWarpInOrder(
      [table](uint16_t, uint16_t to) { ++table[to - 1u].inCount_; });
  size_t warps = 0;
  for (uint32_t i = 0; i < count_; ++i) warps += table[i].inCount_;
  inWarpPool_ = TableMemory(warps * sizeof(QVWarp));
  QVWarp* next = static_cast<QVWarp*>(inWarpPool_.data());
  for (uint32_t i = 0; i < count_; ++i) {
    table[i].inWarps_ = next;
    next += table[i].inCount_;
    table[i].inCount_ = 0;
  }
  forEachWarpInOrder([table](uint16_t from, uint16_t to) {
    QVSector& target = table[to - 1u];
    target.inWarps_[target.inCount_++] = QVWarp{from, false};
  });
  inWarpsReady_ = true;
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
    s.outOneWay_ = uint8_t(~returned & ((1u << s.outCount_) - 1u));
  }
}
