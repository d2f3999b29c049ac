// Memory for the large tables of a big search: small and large requests
// alike give memory that holds what is written to it, end to end, and a
// container growing from small to large keeps its contents on the way.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <numeric>

#include "base/LargeMemory.h"

namespace {

// Sizes below, at and well above a huge page, and one just past it.
constexpr size_t kSizes[] = {1, 4096, size_t(2) << 20, (size_t(2) << 20) + 1,
                             size_t(9) << 20};

TEST(LargeMemory, ArraysHoldWhatIsWrittenEndToEnd) {
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    LargeArray<uint8_t> array = takeLargeArray<uint8_t>(n);
    ASSERT_NE(nullptr, array.get());
    for (size_t k = 0; k < n; ++k) array[k] = uint8_t(k * 7);
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(uint8_t(k * 7), array[k]) << k;
  }
}

TEST(LargeMemory, ArraysAreAlignedForAnyType) {
  for (size_t n : kSizes) {
    LargeArray<uint64_t> array = takeLargeArray<uint64_t>(n);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(array.get()) %
                      alignof(std::max_align_t))
        << n;
  }
}

TEST(LargeMemory, VectorKeepsItsContentsAsItGrowsLarge) {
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

}  // namespace
