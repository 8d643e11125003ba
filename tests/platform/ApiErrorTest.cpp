// Reports of failed system calls: the exact text, errno taken and kept, the default reporter on
// stderr, and reporters swapped while other threads report.
#include "platform/ApiError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace {

TEST(ApiErrorTest, TextNamesTheCallTheCodeAndTheSystemsMessage)
{
    // ENOENT is 2 and EMFILE is 24 on Linux, and the message line is the system's own text for the
    // code, so these exact strings hold on that platform.
    EXPECT_EQ(FormatApiError("CreateProcess", ENOENT),
              "ERROR: API    = CreateProcess.\n   error code = 2.\n   message    = No such file or directory.\n");
    EXPECT_EQ(FormatApiError("pipe", EMFILE),
              "ERROR: API    = pipe.\n   error code = 24.\n   message    = Too many open files.\n");
    // No system message exists for this code and the substitute wording may vary, so only the
    // number is compared.
    EXPECT_NE(FormatApiError("x", 987654).find("error code = 987654.\n"), std::string::npos);
}

TEST(ApiErrorTest, ReportTakesErrnoAndLeavesIt)
{
    std::vector<std::string> seen;
    // The reporter clears errno on purpose: the check after the call passes only if ReportApiError
    // puts the value back once the reporter has returned.
    ApiErrorReporter previous = SetApiErrorReporter([&seen](const std::string& text) {
        errno = 0;
        seen.push_back(text);
    });
    errno = EACCES;
    // With no code given, the report takes it from errno, so nothing that could change errno may
    // come between the assignment and this call.
    ReportApiError("open");
    EXPECT_EQ(errno, EACCES);
    ReportApiError("posix_spawn", E2BIG);
    // The lambda holds a reference to the local `seen`, so it must be uninstalled before the test
    // returns.
    SetApiErrorReporter(previous);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], FormatApiError("open", EACCES));
    EXPECT_EQ(seen[1], FormatApiError("posix_spawn", E2BIG));
}

TEST(ApiErrorTest, DefaultReporterWritesToStderr)
{
    ApiErrorReporter previous = SetApiErrorReporter(nullptr);
    testing::internal::CaptureStderr();
    ReportApiError("waitpid", ECHILD);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), FormatApiError("waitpid", ECHILD));
    SetApiErrorReporter(previous);
}

TEST(ApiErrorTest, ReportsFromManyThreadsWhileTheReporterChanges)
{
    std::atomic<int> first{0}, second{0};
    ApiErrorReporter previous = SetApiErrorReporter([&first](const std::string&) { ++first; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                ReportApiError("read", EIO);
        });
    // The swap happens while the threads may be reporting. How the reports split between the
    // counters is unpredictable, but each must reach exactly one reporter: 4 threads times 500
    // reports gives 2000.
    SetApiErrorReporter([&second](const std::string&) { ++second; });
    for (std::thread& thread : threads)
        thread.join();
    SetApiErrorReporter(previous);
    EXPECT_EQ(first + second, 2000);
}

} // namespace
