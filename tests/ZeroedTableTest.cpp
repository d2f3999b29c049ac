// ZeroedTable: a table starts all zero, clear() puts it back to zero, and a
// table the memory cannot hold goes to the new-handler, as a failed `new`
// does, so that it ends the run as out of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "TestSupport.h"
#include "base/ZeroedTable.h"

namespace {

struct Chain {
  uint32_t first;
  uint32_t count;
};

TEST(ZeroedTable, StartsAndClearsToZero) {
  ZeroedTable<Chain> table(65536);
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

TEST(ZeroedTable, AssignStartsAgainFromZero) {
  ZeroedTable<uint32_t> table;
  EXPECT_TRUE(table.empty());
  table.assign(10);
  table[3] = 5;
  table.assign(20);
  EXPECT_EQ(20u, table.size());
  EXPECT_EQ(0u, table[3]);
}

struct HandlerCalled {};

void throwHandlerCalled() { throw HandlerCalled(); }

TEST(ZeroedTable, TooLargeATableGoesToTheNewHandler) {
#ifdef ZARNOOK_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer ends the run itself on so large a request";
#endif
  const std::new_handler before = std::set_new_handler(throwHandlerCalled);
  ZeroedTable<uint64_t> table;
  EXPECT_THROW(table.assign(SIZE_MAX / 16), HandlerCalled);
  EXPECT_TRUE(table.empty());
  std::set_new_handler(before);
}

}  // namespace
