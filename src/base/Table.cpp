#include "base/Table.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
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

// The size of a huge page on the machines the program is built for.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kCacheLine = 64;

// kZeroed: calloc leaves untouched pages to the system's zero pages; a
// failure goes where a failed `new` goes.
void* zeroedPages(size_t bytes) {
  for (;;) {
    if (void* p = std::calloc(bytes, 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// kZeroedAtOnce, large: one fault brings in 2 MiB where the system offers
// huge pages, cheaper than the 64 faults of the smallest such block.
void* hugePageBlock(size_t bytes) {
  if (bytes > SIZE_MAX - kHugePage) return nullptr;  // more than there is
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) return nullptr;
  // Only advice: where huge pages are not offered the block is used as it
  // is, in small pages, brought in by one call where the system can (far
  // cheaper than a fault for each) and otherwise as they are first touched.
  madvise(block, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
  std::memset(block, 0, bytes);
  return block;
}

void* cacheLineBlock(size_t bytes) {
  const size_t rounded = (bytes + kCacheLine - 1) / kCacheLine * kCacheLine;
  void* block = std::aligned_alloc(kCacheLine, rounded);
  if (block != nullptr) std::memset(block, 0, rounded);
  return block;
}

void* zeroedAtOnce(size_t bytes) {
  void* block =
      bytes >= kHugePage / 8 ? hugePageBlock(bytes) : cacheLineBlock(bytes);
  if (block == nullptr) OutOfMemory();
  return block;
}

#ifdef ZARNOOK_HUGE_PAGES

// kUnset: a request of at least a huge page is large.
bool isLarge(size_t bytes) { return bytes >= kHugePage; }

size_t inWholePages(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage) OutOfMemory();
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Maps the request with a huge page to spare and cuts it down to a range
// that begins on a huge-page boundary: only whole aligned huge pages can be
// backed by one. Neither zeroed ahead nor brought in: a growing container
// leaves the end of its room untouched.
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

void* unset(size_t bytes) {
#ifdef ZARNOOK_HUGE_PAGES
  if (isLarge(bytes)) return mapInHugePages(bytes);
#endif
  return ::operator new(bytes);
}

void giveBackUnset(void* memory, size_t bytes) noexcept {
#ifdef ZARNOOK_HUGE_PAGES
  if (isLarge(bytes)) {
    munmap(memory, inWholePages(bytes));
    return;
  }
#endif
  (void)bytes;
  ::operator delete(memory);
}

}  // namespace

void* takeTableMemory(size_t bytes, TableStart start) {
  if (bytes == 0) return nullptr;
  switch (start) {
    case TableStart::kZeroed:
      return zeroedPages(bytes);
    case TableStart::kZeroedAtOnce:
      return zeroedAtOnce(bytes);
    case TableStart::kUnset:
      break;
  }
  return unset(bytes);
}

void giveBackTableMemory(void* memory, size_t bytes,
                         TableStart start) noexcept {
  if (memory == nullptr) return;
  if (start == TableStart::kUnset)
    giveBackUnset(memory, bytes);
  else
    std::free(memory);
}
