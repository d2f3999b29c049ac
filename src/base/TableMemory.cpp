#include "base/TableMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/AbEnds.h"

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kCacheLine = 64;

void* hugePageBlock(size_t bytes) {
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

}  // namespace

TableMemory::TableMemory(size_t bytes) {
  if (bytes == 0) return;
  data_ = bytes >= kHugePage / 8 ? hugePageBlock(bytes) : cacheLineBlock(bytes);
  if (data_ == nullptr) OutOfMemory();
}

TableMemory::~TableMemory() { std::free(data_); }

TableMemory::TableMemory(TableMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)) {}

TableMemory& TableMemory::operator=(TableMemory&& other) noexcept {
  std::swap(data_, other.data_);
  return *this;
}
