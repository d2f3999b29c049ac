// Tables made and dropped together, carved out of one block (see Table.h
// for where its memory comes from). A table of a large map that is smaller
// than a huge page comes from the ordinary allocator in 4 KiB pages, each
// faulted in when first touched; on a virtual machine such a fault, and
// the misses of the address cache over so many pages, can cost more than
// the work done in them. Tables sharing one block cost a few faults for
// all of them: from an eighth of a huge page up, the block is backed by
// whole huge pages, zeroed ahead when it starts zeroed and otherwise as
// the system brings them in.
//
// The owner names its tables in a function of one argument, `carve`, that
// calls carve(pointer, size) for each: the block calls it twice, once to
// size the block and once to point each pointer at room for `size` values
// of its type, aligned to a cache line, and started as the block is (all
// zero, or unset). A block that cannot be had ends the run in OutOfMemory.
#ifndef ZARNOOK_BASE_TABLEBLOCK_H
#define ZARNOOK_BASE_TABLEBLOCK_H

#include <cstddef>
#include <type_traits>

#include "base/Table.h"

class TableBlock {
 public:
  TableBlock() = default;
  template <typename LayOut>
  TableBlock(TableStart start, LayOut&& layOut) {
    size_t bytes = 0;
    layOut([&](auto*& table, size_t size) {
      bytes = afterTable(bytes, size, sizeof(*table));
    });
    memory_ = Table<unsigned char>(roomFor(bytes, start), start);
    unsigned char* const first = firstLine(memory_.data());
    size_t at = 0;
    layOut([&](auto*& table, size_t size) {
      using Pointer = std::remove_reference_t<decltype(table)>;
      table = reinterpret_cast<Pointer>(first + startOfTable(at));
      at = afterTable(at, size, sizeof(*table));
    });
  }

 private:
  // Where a table placed after `bytes` bytes begins, and where it ends;
  // a sum beyond any memory asks for more than there is.
  static size_t startOfTable(size_t bytes);
  static size_t afterTable(size_t bytes, size_t size, size_t valueSize);
  // The room `bytes` bytes of tables take with the block aligned by hand,
  // and where in that room they begin.
  static size_t roomFor(size_t bytes, TableStart start);
  static unsigned char* firstLine(unsigned char* memory);

  Table<unsigned char> memory_;
};

#endif
