// Zeroed memory for the program's large tables, taken so that filling it
// costs few page faults: on a virtual machine a fault of a small page can
// cost more than the work done in the page. A block of 1 MiB or more is
// rounded up to whole 2 MiB pieces, aligned to 2 MiB, and the system is
// asked to back it with huge pages (where it offers them, one fault then
// brings in 2 MiB); a smaller one comes from the ordinary allocator. A
// failed allocation ends the run in OutOfMemory.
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
