/*
 * Owns a zeroed kZeroedAtOnce block of bytes_ bytes, and gives it back with the same size and
 * start it was taken with.
 */
#include "base/TableMemory.h"

#include <utility>

TableMemory::TableMemory(size_t bytes)
    : data_(takeTableMemory(bytes, TableStart::kZeroedAtOnce)), bytes_(bytes) {}

TableMemory::~TableMemory() {
  giveBackTableMemory(data_, bytes_, TableStart::kZeroedAtOnce);
}

TableMemory::TableMemory(TableMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)) {}

// Swapping hands this object's old block to other, whose destructor gives it back.
TableMemory& TableMemory::operator=(TableMemory&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(bytes_, other.bytes_);
  return *this;
}
