// Memory for the large tables of a big search: millions of bubbles and
// their indexes, hundreds of megabytes read in no particular order. A large
// request is taken from the system in whole huge pages where it offers them
// (transparent huge pages), so that a read far away does not also miss the
// processor's cache of address translations; a small one, or one in a
// build checked by AddressSanitizer, is served as any other. Unlike a
// TableMemory block, what is taken is neither zeroed nor brought in ahead:
// a growing container leaves the end of its room untouched.
#ifndef ZARNOOK_BASE_LARGEMEMORY_H
#define ZARNOOK_BASE_LARGEMEMORY_H

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// At least `bytes` bytes, aligned for any type. Ends the run in
// OutOfMemory when the system refuses them.
void* takeLargeMemory(size_t bytes);
// Gives back what takeLargeMemory(bytes) returned, with the same `bytes`.
void giveBackLargeMemory(void* memory, size_t bytes) noexcept;

// The allocator of containers that may grow large.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) {
    return static_cast<T*>(takeLargeMemory(n * sizeof(T)));
  }
  void deallocate(T* memory, size_t n) noexcept {
    giveBackLargeMemory(memory, n * sizeof(T));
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

// A fixed array of a type that needs no construction, its elements left
// unset, and what gives it back.
struct LargeMemoryRelease {
  size_t bytes = 0;
  void operator()(void* memory) const noexcept {
    giveBackLargeMemory(memory, bytes);
  }
};
template <typename T>
using LargeArray = std::unique_ptr<T[], LargeMemoryRelease>;

template <typename T>
LargeArray<T> takeLargeArray(size_t n) {
  static_assert(std::is_trivial<T>::value, "elements are left unset");
  const size_t bytes = n * sizeof(T);
  return LargeArray<T>(static_cast<T*>(takeLargeMemory(bytes)),
                       LargeMemoryRelease{bytes});
}

#endif
