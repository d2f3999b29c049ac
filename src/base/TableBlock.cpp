#include "base/TableBlock.h"

#include <cstdint>

namespace {
constexpr size_t kCacheLine = 64;
// From an eighth of a huge page up, an unset block is rounded up to whole
// huge pages, which the memory of large unset tables comes in.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLargeBlock = kHugePage / 8;
}  // namespace

size_t TableBlock::startOfTable(size_t bytes) {
  if (bytes > SIZE_MAX - kCacheLine) return SIZE_MAX;
  return (bytes + kCacheLine - 1) & ~(kCacheLine - 1);
}

size_t TableBlock::afterTable(size_t bytes, size_t size, size_t valueSize) {
  const size_t start = startOfTable(bytes);
  if (size > (SIZE_MAX - start) / valueSize) return SIZE_MAX;
  return start + size * valueSize;
}

size_t TableBlock::roomFor(size_t bytes, TableStart start) {
  if (bytes > SIZE_MAX - kHugePage) return SIZE_MAX;
  const size_t room = bytes + kCacheLine - 1;
  if (start != TableStart::kUnset || room < kLargeBlock) return room;
  return (room + kHugePage - 1) & ~(kHugePage - 1);
}

unsigned char* TableBlock::firstLine(unsigned char* memory) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
  return memory + ((kCacheLine - at % kCacheLine) % kCacheLine);
}
