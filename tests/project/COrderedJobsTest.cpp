// The job pool of the build: jobs run at the same time, results come back on the calling
// thread in job order whatever order the jobs end in, and a limit of one runs them in turn.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "project/CExecutor.h"
#include "project/COrderedJobs.h"

namespace {

class COrderedJobsTest : public testing::Test {
protected:
    void TearDown() override { COrderedJobs::SetWorkerLimit(0); }

    // Collects what the receiver is given, checking it runs on the calling thread.
    COrderedJobs::Receiver Collect(std::vector<size_t>& order, std::string& text)
    {
        const std::thread::id caller = std::this_thread::get_id();
        return [caller, &order, &text](size_t index, const COrderedJobs::Result& result) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(index);
            text += result.text;
        };
    }
};

// Two jobs that each wait for the other to start: they finish only when they run together.
TEST_F(COrderedJobsTest, JobsRunAtTheSameTimeAndLaterOnesMayEndFirst)
{
    if (COrderedJobs::GetWorkerCount() < 2)
        GTEST_SKIP() << "one core";
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool firstMayEnd = false;
    const auto job = [&](size_t index) {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        bool together = changed.wait_for(lock, std::chrono::seconds(10), [&] { return started >= 2; });
        if (index == 0) // the first job ends after the second has
            together = together && changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstMayEnd; });
        else {
            firstMayEnd = true;
            changed.notify_all();
        }
        return COrderedJobs::Result{together, "job " + std::to_string(index) + (together ? "\n" : " ran alone\n")};
    };
    std::vector<size_t> order;
    std::string text;
    COrderedJobs::Run(2, job, Collect(order, text));
    EXPECT_EQ(order, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(text, "job 0\njob 1\n");
}

TEST_F(COrderedJobsTest, ManyJobsComeBackInOrderWithTheirResults)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    const auto job = [&](size_t index) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Later jobs are quicker, so they tend to end before earlier ones.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 7 == 0 ? 10 : 1)));
        --running;
        return COrderedJobs::Result{index % 5 != 3, std::to_string(index) + ","};
    };
    std::vector<size_t> order;
    std::string text;
    int failures = 0;
    auto collect = Collect(order, text);
    COrderedJobs::Run(200, job, [&](size_t index, const COrderedJobs::Result& result) {
        collect(index, result);
        failures += result.ok ? 0 : 1;
    });
    std::string expected;
    for (size_t i = 0; i < 200; ++i) {
        ASSERT_EQ(order.at(i), i);
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(failures, 40);
    EXPECT_LE(most.load(), static_cast<int>(COrderedJobs::GetWorkerCount()));
}

TEST_F(COrderedJobsTest, ALimitOfOneRunsEachJobOnTheCallingThreadBeforeTheNextStarts)
{
    COrderedJobs::SetWorkerLimit(1);
    EXPECT_EQ(COrderedJobs::GetWorkerCount(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::string> events;
    COrderedJobs::Run(
        3,
        [&](size_t index) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            events.push_back("run " + std::to_string(index));
            return COrderedJobs::Result{};
        },
        [&](size_t index, const COrderedJobs::Result&) { events.push_back("got " + std::to_string(index)); });
    EXPECT_EQ(events, (std::vector<std::string>{"run 0", "got 0", "run 1", "got 1", "run 2", "got 2"}));
}

// The window is served while a build waits for slow jobs; the compiles on the workers leave the
// hook alone (it would paint from the wrong thread) and still capture their output.
TEST_F(COrderedJobsTest, TheCallingThreadServesTheWaitHookAndTheWorkersDoNot)
{
    const std::thread::id caller = std::this_thread::get_id();
    int calls = 0;
    CExecutor::SetWaitHook([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++calls;
    });
    std::string text;
    COrderedJobs::Run(
        2,
        [](size_t) {
            CExecutor executor;
            executor.Execute({"/bin/sh", "-c", "sleep 0.3; echo done"});
            return COrderedJobs::Result{true, executor.GetOutput()};
        },
        [&](size_t, const COrderedJobs::Result& result) { text += result.text; });
    CExecutor::SetWaitHook(nullptr);
    EXPECT_EQ(text, "done\ndone\n");
    EXPECT_GE(calls, 5);
}

TEST_F(COrderedJobsTest, NoJobsCallsNothing)
{
    bool called = false;
    COrderedJobs::Run(
        0, [&](size_t) { called = true; return COrderedJobs::Result{}; },
        [&](size_t, const COrderedJobs::Result&) { called = true; });
    EXPECT_FALSE(called);
}

} // namespace
