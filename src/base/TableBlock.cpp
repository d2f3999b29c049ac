#include "base/TableBlock.h"

#include <cstdint>

namespace {
constexpr size_t kCacheLine = 64;
}

size_t TableBlock::startOfTable(size_t bytes) {
  if (bytes > SIZE_MAX - kCacheLine) return SIZE_MAX;
  return (bytes + kCacheLine - 1) & ~(kCacheLine - 1);
}

size_t TableBlock::afterTable(size_t bytes, size_t size, size_t valueSize) {
  const size_t start = startOfTable(bytes);
  if (size > (SIZE_MAX - start) / valueSize) return SIZE_MAX;
  return start + size * valueSize;
}

size_t TableBlock::roomFor(size_t bytes) {
  return bytes > SIZE_MAX - kCacheLine ? SIZE_MAX : bytes + kCacheLine - 1;
}

unsigned char* TableBlock::firstLine(unsigned char* memory) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
  return memory + ((kCacheLine - at % kCacheLine) % kCacheLine);
}
