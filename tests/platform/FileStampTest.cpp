// When a file's stamp may be trusted to name its contents: once the file system's clock has
// surely moved on from the file's last change.
#include "platform/FileStamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(FileStampTest, AFreshFileSettlesOnceTheClockTickOfItsChangeHasSurelyPassed)
{
    TempDir dir;
    const std::string path = dir / "a.lua";
    const auto start = Clock::now();
    WriteText(path, "one");
    const std::string fresh = FileStamp::Of(path, true);
    const bool quick = Clock::now() - start < 50ms;
    const std::string stamp = FileStamp::Of(path);
    ASSERT_FALSE(stamp.empty());
    if (quick) {
        EXPECT_EQ(fresh, "");
    }

    while (FileStamp::Of(path, true).empty() && Clock::now() - start < 5s)
        std::this_thread::sleep_for(5ms);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(FileStamp::Of(path, true), stamp);
    // A file system that keeps fractions of a second has a clock of far finer ticks than one
    // that keeps whole seconds: its files settle long before a second has gone.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (st.st_mtim.tv_nsec != 0 || st.st_ctim.tv_nsec != 0) {
        EXPECT_LT(waited, 1s);
    }

    // A change gives another stamp, fresh again.
    WriteText(path, "two");
    EXPECT_NE(FileStamp::Of(path), stamp);
    for (const std::string& missing : {dir.Path(), dir / "none"}) {
        EXPECT_EQ(FileStamp::Of(missing), "") << missing;
        EXPECT_EQ(FileStamp::Of(missing, true), "") << missing;
    }
}

// The text is the one memos already on disk hold: printf's "%u %u %d %d.%d %d.%d".
TEST(FileStampTest, AStampIsTheTextMemosOnDiskHold)
{
    struct Case {
        uint64_t device, inode;
        int64_t size, seconds, nanoseconds, changedSeconds, changedNanoseconds;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {2049, 1234567, 42, 1797678080, 123456789, 1797678081, 999999999},
        {UINT64_MAX, UINT64_MAX, INT64_MAX, INT64_MIN, INT64_MAX, -1, INT64_MIN},
    };
    for (const Case& c : cases) {
        FileStamp::Status status;
        status.isRegular = true;
        status.device = c.device;
        status.inode = c.inode;
        status.size = c.size;
        status.time = {c.seconds, c.nanoseconds};
        status.changed = {c.changedSeconds, c.changedNanoseconds};
        char expected[256];
        std::snprintf(expected, sizeof expected, "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 ".%" PRId64 " %" PRId64
                      ".%" PRId64, c.device, c.inode, c.size, c.seconds, c.nanoseconds, c.changedSeconds,
                      c.changedNanoseconds);
        EXPECT_EQ(FileStamp::StampOf(status), expected);
    }
    FileStamp::Status directory;
    EXPECT_EQ(FileStamp::StampOf(directory), "");
}

} // namespace
