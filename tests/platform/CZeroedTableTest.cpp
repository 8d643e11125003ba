// A zeroed table starts as zero bytes without touching its pages: only those written fault in.
#include "platform/CZeroedTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <sys/resource.h>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Entry {
    const void* at;
    uint64_t stamp;
};

TEST(CZeroedTableTest, StartsZeroAndTouchesOnlyThePagesUsed)
{
    constexpr size_t kEntries = 1 << 16;   // 1 MB, 256 pages
    const long before = MinorFaults();
    auto table = std::make_unique<CZeroedTable<Entry, kEntries>>();
    (*table)[0] = {table.get(), 7};
    (*table)[kEntries - 1].stamp = 9;
    EXPECT_LT(MinorFaults() - before, 64);

    EXPECT_EQ((*table)[0].at, table.get());
    EXPECT_EQ((*table)[0].stamp, 7u);
    EXPECT_EQ((*table)[kEntries - 1].stamp, 9u);
    size_t nonZero = 0;
    for (const Entry& entry : *table)
        nonZero += entry.at != nullptr || entry.stamp != 0;
    EXPECT_EQ(nonZero, 2u);
}

} // namespace
