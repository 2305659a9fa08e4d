/*
 * Feeds FormatSize byte counts at and around the unit boundaries and compares the complete text.
 */
#include "app/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t kKB = 1024;
constexpr uint64_t kMB = kKB * kKB;
constexpr uint64_t kGB = kMB * kKB;

TEST(FormatSizeTest, UnitsBoundariesAndTruncation) {
  struct Case {
    uint64_t n;
    bool bNoGigabytes;
    bool bSmallInKilobytes;
    const char* expected;
  };
  // A unit is kept up to and including 1024 of it, so 1024 bytes stay bytes and 1536 become 1.50
  // KB. Decimals are cut: UINT64_MAX is one byte short of 17179869184 GB and gives 17179869183.99.
  const Case cases[] = {
      {0, false, false, "0 bytes"},
      {1, false, false, "1 byte"},
      {1, false, true, "0.00 KB"},
      {512, false, true, "0.50 KB"},
      {1023, false, true, "0.99 KB"},  // 99.9 hundredths are not rounded up
      {kKB, false, false, "1024 bytes"},
      {kKB, false, true, "1.00 KB"},
      {1536, false, false, "1.50 KB"},
      {kMB, false, false, "1024.00 KB"},
      {3407872, false, false, "3.25 MB"},
      {kGB - 1, false, false, "1023.99 MB"},
      {kGB, false, false, "1024.00 MB"},
      {4 * kGB, true, false, "4096.00 MB"},
      {4 * kGB, false, false, "4.00 GB"},
      {UINT64_MAX, false, false, "17179869183.99 GB"},
      {UINT64_MAX, true, false, "17592186044415.99 MB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSize(c.n, c.bNoGigabytes, c.bSmallInKilobytes), c.expected)
        << c.n << " noGB=" << c.bNoGigabytes << " smallKB=" << c.bSmallInKilobytes;
  }
}

}  // namespace
