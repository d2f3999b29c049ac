// ZeroedTable: a fixed-size table of plain values that starts all zero and
// costs only the pages that are used.
//
// A table indexed by every 16-bit sector number is 256 KB or more, while a
// small universe touches a few of its pages. Taking the table from calloc
// leaves the untouched pages to the system's zero pages, where filling a
// vector would write every one of them: on a small run that writing is most
// of the work. An allocation that fails goes where a failed `new` goes (the
// installed new-handler, which ends the run as out of memory).
#ifndef ZARNOOK_BASE_ZEROEDTABLE_H
#define ZARNOOK_BASE_ZEROEDTABLE_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class ZeroedTable {
  static_assert(std::is_trivially_copyable<T>::value,
                "a zeroed table holds plain values whose zero bits are zero");

 public:
  ZeroedTable() = default;
  explicit ZeroedTable(size_t size) { assign(size); }
  ZeroedTable(const ZeroedTable&) = delete;
  ZeroedTable& operator=(const ZeroedTable&) = delete;
  ~ZeroedTable() { std::free(values_); }

  // Makes the table `size` values long, all zero.
  void assign(size_t size) {
    std::free(values_);
    values_ = nullptr;
    size_ = 0;
    values_ = static_cast<T*>(allocateZeroed(size));
    size_ = size;
  }

  // Sets every value back to zero.
  void clear() { std::memset(static_cast<void*>(values_), 0, size_ * sizeof(T)); }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return values_[i]; }
  const T& operator[](size_t i) const { return values_[i]; }

 private:
  static void* allocateZeroed(size_t size) {
    if (size == 0) return nullptr;
    for (;;) {
      if (void* p = std::calloc(size, sizeof(T))) return p;
      std::new_handler handler = std::get_new_handler();
      if (handler == nullptr) throw std::bad_alloc();
      handler();
    }
  }

  T* values_ = nullptr;
  size_t size_ = 0;
};

#endif  // ZARNOOK_BASE_ZEROEDTABLE_H
