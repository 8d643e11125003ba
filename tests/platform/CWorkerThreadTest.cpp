// The worker thread object: its end can be polled and waited for, it knows its own thread,
// survives a body that leaves by pthread_exit, and joins when destroyed.
#include "platform/CWorkerThread.h"
#include "platform/CEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

TEST(CWorkerThreadTest, EndIsObservableOnlyAfterTheBodyReturned)
{
    CEvent release;
    std::atomic<bool> bodyDone{false};
    CWorkerThread worker([&] {
        release.Wait();
        bodyDone = true;
    });
    ASSERT_TRUE(worker.Started());
    // The body is still blocked on `release`, so this wait has to run out. The long limit further
    // down is only an upper bound that keeps a broken worker from hanging the test.
    EXPECT_FALSE(worker.WaitEnded(5));
    EXPECT_FALSE(worker.HasEnded());
    release.Set();
    EXPECT_TRUE(worker.WaitEnded(60000));
    EXPECT_TRUE(worker.HasEnded());
    EXPECT_TRUE(bodyDone.load());
    EXPECT_TRUE(worker.Started());   // still joinable until joined
    worker.Join();
    EXPECT_FALSE(worker.Started());
}

TEST(CWorkerThreadTest, KnowsWhichThreadIsItsOwn)
{
    std::atomic<bool> insideIsCurrent{false};
    CWorkerThread* self = nullptr;
    CEvent ready;
    CWorkerThread worker([&] {
        ready.Wait();
        insideIsCurrent = self->IsCurrentThread();
    });
    // The body may start running before this assignment. It reads `self` only after `ready` is
    // set, so the pointer must be stored first.
    self = &worker;
    ready.Set();
    worker.Join();
    EXPECT_TRUE(insideIsCurrent.load());
    // Asked from the test's thread, so the answer is no.
    EXPECT_FALSE(worker.IsCurrentThread());
}

TEST(CWorkerThreadTest, BodyThatEndsWithPthreadExitCountsAsEnded)
{
    CWorkerThread* self = nullptr;
    CEvent ready;
    std::atomic<bool> afterExit{false};
    CWorkerThread worker([&] {
        ready.Wait();
        // pthread_exit does not come back, so the body has to mark its end before calling it;
        // `afterExit` would reveal a return.
        self->MarkEnded();
        pthread_exit(nullptr);
        afterExit = true;
    });
    self = &worker;
    ready.Set();
    EXPECT_TRUE(worker.WaitEnded(60000));
    worker.Join();
    EXPECT_FALSE(afterExit.load());
}

TEST(CWorkerThreadTest, DestructorWaitsForTheBody)
{
    std::atomic<int> steps{0};
    {
        // `steps` is declared outside the block and so outlives the worker. Nothing here calls
        // Join, so the full 1000 is guaranteed only if the destructor waits at the closing brace.
        CWorkerThread worker([&] {
            for (int i = 0; i < 1000; ++i)
                ++steps;
        });
    }
    EXPECT_EQ(steps.load(), 1000);
}
