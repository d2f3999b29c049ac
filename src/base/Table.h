// Tables: fixed arrays of plain values, owned and typed, for the large
// tables of the search and its reports, and the memory they come from.
//
// How a table starts says where its memory comes from:
// - kZeroed: all zero, from the system's zero pages, so that a table
//   indexed by every 16-bit sector number costs only the pages a run
//   touches (a small universe touches few); aligned for any fundamental
//   type.
// - kZeroedAtOnce: all zero, for a table a run fills whole. A block of
//   256 KiB or more is rounded up to whole 2 MiB pieces, aligned to 2 MiB,
//   and the system is asked to back it with huge pages and bring it in by
//   one call: on a virtual machine a fault of a small page can cost more
//   than the work done in the page. A smaller block is aligned to a cache
//   line (64 bytes).
// - kUnset: left unset, for the tables of a big search read in no
//   particular order; a request of a huge page or more is taken from the
//   system in whole huge pages (not in a build checked by
//   AddressSanitizer, which watches only the ordinary allocator).
// A table that cannot be had ends the run in OutOfMemory (with kZeroed
// and small kUnset tables, through the new-handler, as a failed `new`).
//
// LargeVector is the growing container of the same kUnset memory.
#ifndef ZARNOOK_BASE_TABLE_H
#define ZARNOOK_BASE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

enum class TableStart { kZeroed, kZeroedAtOnce, kUnset };

// At least `bytes` bytes, started as `start` says; never null for a
// nonzero request (null for none).
void* takeTableMemory(size_t bytes, TableStart start);
// Gives back what takeTableMemory(bytes, start) returned.
void giveBackTableMemory(void* memory, size_t bytes, TableStart start) noexcept;

template <typename T>
class Table {
  static_assert(std::is_trivially_copyable<T>::value &&
                    std::is_trivially_destructible<T>::value,
                "a table holds plain values, zero bits being zero");

 public:
  Table() = default;
  Table(size_t size, TableStart start)
      : values_(static_cast<T*>(takeTableMemory(bytesFor(size), start))),
        size_(size),
        start_(start) {}
  ~Table() { giveBackTableMemory(values_, bytes(), start_); }
  Table(Table&& other) noexcept
      : values_(std::exchange(other.values_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        start_(other.start_) {}
  Table& operator=(Table&& other) noexcept {
    std::swap(values_, other.values_);
    std::swap(size_, other.size_);
    std::swap(start_, other.start_);
    return *this;
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Sets every value back to zero.
  void clear() {
    if (size_ != 0) std::memset(static_cast<void*>(values_), 0, bytes());
  }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T* data() { return values_; }
  const T* data() const { return values_; }
  T& operator[](size_t i) { return values_[i]; }
  const T& operator[](size_t i) const { return values_[i]; }

 private:
  size_t bytes() const { return size_ * sizeof(T); }
  // A size beyond any memory asks for more than there is.
  static size_t bytesFor(size_t size) {
    return size > SIZE_MAX / sizeof(T) ? SIZE_MAX : size * sizeof(T);
  }

  T* values_ = nullptr;
  size_t size_ = 0;
  TableStart start_ = TableStart::kZeroed;
};

// The allocator of containers that may grow large: kUnset memory.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) {
    return static_cast<T*>(takeTableMemory(n * sizeof(T), TableStart::kUnset));
  }
  void deallocate(T* memory, size_t n) noexcept {
    giveBackTableMemory(memory, n * sizeof(T), TableStart::kUnset);
  }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const LargeAllocator<U>&) const {
    return false;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

#endif
