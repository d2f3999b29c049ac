// Untyped zeroed memory for the sector table and its pool of in-warps,
// which lay out their own records: a block of `bytes` bytes taken as a
// Table started kZeroedAtOnce (see Table.h), so that filling it costs few
// page faults. Every other table is a typed Table.
#ifndef ZARNOOK_BASE_TABLEMEMORY_H
#define ZARNOOK_BASE_TABLEMEMORY_H

#include <cstddef>

#include "base/Table.h"

class TableMemory {
 public:
  TableMemory() = default;
  // `bytes` bytes, all zero; ends the run in OutOfMemory when they cannot
  // be had.
  explicit TableMemory(size_t bytes);
  ~TableMemory();
  TableMemory(TableMemory&& other) noexcept;
  TableMemory& operator=(TableMemory&& other) noexcept;
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;

  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

#endif
