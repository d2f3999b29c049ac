// Zeroed memory for a large table that a run fills whole (the sector
// table), taken so that filling it costs few page faults: on a virtual
// machine a fault of a small page can cost more than the work done in the
// page. (A table a run touches only in part is a ZeroedTable.)
//
// A block of 256 KiB or more is rounded up to whole 2 MiB pieces, aligned
// to 2 MiB, and the system is asked to back it with huge pages: where it
// offers them, one fault brings in 2 MiB, cheaper than the 64 faults of
// the smallest such block; where it does not, the pages are brought in by
// one call rather than a fault each. A smaller block comes from the
// ordinary allocator, aligned to a cache line (64 bytes). A failed
// allocation ends the run in OutOfMemory.
#ifndef ZARNOOK_BASE_TABLEMEMORY_H
#define ZARNOOK_BASE_TABLEMEMORY_H

#include <cstddef>

class TableMemory {
 public:
  TableMemory() = default;
  // `bytes` bytes, all zero.
  explicit TableMemory(size_t bytes);
  ~TableMemory();
  TableMemory(TableMemory&& other) noexcept;
  TableMemory& operator=(TableMemory&& other) noexcept;
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;

  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
};

#endif
