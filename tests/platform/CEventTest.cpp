// The auto-reset event: one Set releases one wait, signals do not pile up, Reset drops one.
#include "platform/CEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CEventTest, SetBeforeWaitReleasesOneWaitOnly)
{
    CEvent event;
    event.Set();
    event.Set();   // a second signal before the wait is not remembered twice
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_FALSE(event.WaitFor(0));
}

TEST(CEventTest, ResetDropsAPendingSignal)
{
    CEvent event;
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.WaitFor(5));
    event.Set();
    event.Wait();   // returns at once and consumes the signal
    EXPECT_FALSE(event.WaitFor(0));
}

TEST(CEventTest, NewEventIsNotSignalled)
{
    CEvent event;
    EXPECT_FALSE(event.WaitFor(1));
}

TEST(CEventTest, EachSetReleasesExactlyOneOfSeveralWaiters)
{
    CEvent event;
    std::atomic<int> released{0};
    std::thread first([&] { event.Wait(); ++released; });
    std::thread second([&] { event.Wait(); ++released; });
    event.Set();
    while (released.load() == 0)
        std::this_thread::yield();
    // The first release consumed the signal: the other waiter stays blocked.
    EXPECT_FALSE(event.WaitFor(10));
    EXPECT_EQ(released.load(), 1);
    event.Set();
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_FALSE(event.WaitFor(0));
}
