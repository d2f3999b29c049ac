// Tables: however a table starts, it holds what is written to it end to
// end, aligned as its values need; a zeroed one starts all zero and clear()
// puts it back to zero; a table taken again, or moved, keeps no stale
// values; a growing LargeVector keeps its contents on the way to huge
// pages; and a zeroed table the memory cannot hold goes to the
// new-handler, as a failed `new` does, so that it ends the run as out of
// memory (the other starts are in OutOfMemoryTest). Tables carved from one
// block each hold their own values end to end, on a cache line, and start
// zero in a zeroed block.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <numeric>

#include "TestSupport.h"
#include "base/Table.h"
#include "base/TableBlock.h"

namespace {

constexpr TableStart kStarts[] = {
    TableStart::kZeroed, TableStart::kZeroedAtOnce, TableStart::kUnset};
constexpr TableStart kZeroedStarts[] = {TableStart::kZeroed,
                                        TableStart::kZeroedAtOnce};

// Sizes below, at and well above the sizes where the memory changes: a
// block brought in at once (256 KiB), a huge page, and one just past it.
constexpr size_t kSizes[] = {1,
                             4096,
                             size_t(256) << 10,
                             size_t(2) << 20,
                             (size_t(2) << 20) + 1,
                             size_t(9) << 20};

struct Chain {
  uint32_t first;
  uint32_t count;
};

TEST(Table, HoldsWhatIsWrittenEndToEnd) {
  for (TableStart start : kStarts)
    for (size_t n : kSizes) {
      SCOPED_TRACE(testing::Message() << int(start) << " " << n);
      Table<uint8_t> table(n, start);
      ASSERT_EQ(n, table.size());
      for (size_t k = 0; k < n; ++k) table[k] = uint8_t(k * 7);
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(uint8_t(k * 7), table[k]) << k;
    }
}

TEST(Table, IsAlignedForAnyTypeAndAtOnceToACacheLine) {
  for (TableStart start : kStarts)
    for (size_t n : kSizes) {
      const Table<uint64_t> table(n, start);
      const uintptr_t at = reinterpret_cast<uintptr_t>(table.data());
      EXPECT_EQ(0u, at % alignof(std::max_align_t)) << int(start) << " " << n;
      if (start == TableStart::kZeroedAtOnce) {
        EXPECT_EQ(0u, at % 64) << n;
      }
    }
}

TEST(Table, ZeroedStartsAndClearsToZero) {
  for (TableStart start : kZeroedStarts) {
    SCOPED_TRACE(int(start));
    Table<Chain> table(65536, start);
    ASSERT_EQ(65536u, table.size());
    EXPECT_EQ(0u, table[0].first);
    EXPECT_EQ(0u, table[65535].count);
    table[7] = Chain{3, 4};
    table[65535].count = 9;
    table.clear();
    EXPECT_EQ(0u, table[7].first);
    EXPECT_EQ(0u, table[7].count);
    EXPECT_EQ(0u, table[65535].count);
  }
}

TEST(Table, TakenAgainStartsFromZeroAndMovedKeepsItsValues) {
  for (TableStart start : kZeroedStarts) {
    SCOPED_TRACE(int(start));
    Table<uint32_t> table;
    EXPECT_TRUE(table.empty());
    table = Table<uint32_t>(10, start);
    table[3] = 5;
    table = Table<uint32_t>(20, start);
    EXPECT_EQ(20u, table.size());
    EXPECT_EQ(0u, table[3]);
    table[19] = 8;
    Table<uint32_t> moved(std::move(table));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(20u, moved.size());
    EXPECT_EQ(8u, moved[19]);
  }
}

TEST(Table, LargeVectorKeepsItsContentsAsItGrowsLarge) {
  LargeVector<uint32_t> values;
  constexpr uint32_t kCount = 3u << 20;  // 12 MB: grows past huge pages
  for (uint32_t k = 0; k < kCount; ++k) values.push_back(k ^ 0x5A5A5A5Au);
  for (uint32_t k = 0; k < kCount; ++k)
    ASSERT_EQ(k ^ 0x5A5A5A5Au, values[k]) << k;
  LargeVector<uint32_t> copy = values;
  values.clear();
  values.shrink_to_fit();
  EXPECT_EQ(uint64_t(kCount) * (kCount - 1) / 2,
            std::accumulate(copy.begin(), copy.end(), uint64_t(0),
                            [](uint64_t sum, uint32_t v) {
                              return sum + (v ^ 0x5A5A5A5Au);
                            }));
}

TEST(TableBlock, EachTableHoldsItsOwnValuesOnACacheLine) {
  // Odd sizes and value sizes, small and well past a huge page in all.
  for (TableStart start : {TableStart::kUnset, TableStart::kZeroedAtOnce})
    for (size_t n :
         {size_t(1), size_t(4095), size_t(65537), size_t(3) << 20}) {
      SCOPED_TRACE(testing::Message() << int(start) << " " << n);
      uint8_t* bytes = nullptr;
      Chain* chains = nullptr;
      uint16_t* shorts = nullptr;
      const TableBlock block(start, [&](auto&& carve) {
        carve(bytes, n);
        carve(chains, n / 3 + 1);
        carve(shorts, n);
      });
      for (const void* table : {static_cast<const void*>(bytes),
                                static_cast<const void*>(chains),
                                static_cast<const void*>(shorts)})
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(table) % 64);
      if (start == TableStart::kZeroedAtOnce) {
        for (size_t k = 0; k < n; ++k)
          ASSERT_TRUE(bytes[k] == 0 && shorts[k] == 0) << k;
        for (size_t k = 0; k <= n / 3; ++k)
          ASSERT_TRUE(chains[k].first == 0 && chains[k].count == 0) << k;
      }
      for (size_t k = 0; k < n; ++k) bytes[k] = uint8_t(k * 7);
      for (size_t k = 0; k <= n / 3; ++k) chains[k] = Chain{uint32_t(k), 9};
      for (size_t k = 0; k < n; ++k) shorts[k] = uint16_t(k * 5);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(uint8_t(k * 7), bytes[k]) << k;
        ASSERT_EQ(uint16_t(k * 5), shorts[k]) << k;
      }
      for (size_t k = 0; k <= n / 3; ++k) {
        ASSERT_EQ(uint32_t(k), chains[k].first) << k;
        ASSERT_EQ(9u, chains[k].count) << k;
      }
    }
}

struct HandlerCalled {};

void throwHandlerCalled() { throw HandlerCalled(); }

TEST(Table, TooLargeAZeroedTableGoesToTheNewHandler) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer ends the run itself on so large a request";
#endif
  const std::new_handler before = std::set_new_handler(throwHandlerCalled);
  Table<uint64_t> table;
  EXPECT_THROW(table = Table<uint64_t>(SIZE_MAX / 16, TableStart::kZeroed),
               HandlerCalled);
  EXPECT_THROW(table = Table<uint64_t>(SIZE_MAX, TableStart::kZeroed),
               HandlerCalled);
  EXPECT_TRUE(table.empty());
  std::set_new_handler(before);
}

}  // namespace
