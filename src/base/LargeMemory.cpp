#include "base/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "base/AbEnds.h"

// AddressSanitizer watches only what the ordinary allocator hands out.
#if defined(__SANITIZE_ADDRESS__)
#define ZARNOOK_ORDINARY_MEMORY_ONLY
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNOOK_ORDINARY_MEMORY_ONLY
#endif
#endif

#if defined(MADV_HUGEPAGE) && !defined(ZARNOOK_ORDINARY_MEMORY_ONLY)
#define ZARNOOK_HUGE_PAGES
#endif

namespace {

#ifdef ZARNOOK_HUGE_PAGES

// The size of a huge page on the machines the program is built for; a
// request of at least this much is large.
constexpr size_t kHugePage = size_t(2) << 20;

bool isLarge(size_t bytes) { return bytes >= kHugePage; }

size_t inWholePages(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage) OutOfMemory();
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Maps the request with a huge page to spare and cuts it down to a range
// that begins on a huge-page boundary: only whole aligned huge pages can be
// backed by one.
void* mapInHugePages(size_t bytes) {
  const size_t length = inWholePages(bytes);
  const size_t mappedLength = length + kHugePage;
  void* mapped = mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) OutOfMemory();
  char* const begin = static_cast<char*>(mapped);
  char* const start = reinterpret_cast<char*>(
      (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1));
  char* const end = start + length;
  if (start != begin) munmap(begin, size_t(start - begin));
  if (end != begin + mappedLength)
    munmap(end, size_t(begin + mappedLength - end));
  // Only advice: memory without huge pages serves as well, more slowly.
  madvise(start, length, MADV_HUGEPAGE);
  return start;
}

#endif

}  // namespace

void* takeLargeMemory(size_t bytes) {
#ifdef ZARNOOK_HUGE_PAGES
  if (isLarge(bytes)) return mapInHugePages(bytes);
#endif
  return ::operator new(bytes);
}

void giveBackLargeMemory(void* memory, size_t bytes) noexcept {
#ifdef ZARNOOK_HUGE_PAGES
  if (isLarge(bytes)) {
    munmap(memory, inWholePages(bytes));
    return;
  }
#endif
  (void)bytes;
  ::operator delete(memory);
}
