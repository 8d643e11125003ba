// The message carrier between the worker (and plug-in threads) and the UI thread: direct calls
// on the owner thread, blocking queued calls from others, several senders at once, nested
// handlers, and a destructor that leaves no sender blocked.
#include "platform/CMessageCarrier.h"
#include "platform/CEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Call {
    unsigned int msg;
    uintptr_t wParam;
    intptr_t lParam;
    std::thread::id thread;
};

// Records every call and answers msg + wParam + lParam.
class RecordingReceiver : public IMessageReceiver {
public:
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back({msg, wParam, lParam, std::this_thread::get_id()});
        }
        if (onCall)
            onCall(msg);
        return static_cast<intptr_t>(msg + wParam) + lParam;
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::function<void(unsigned int)> onCall;

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Serves queued calls until `done` holds, as the UI thread's waits do.
void ServeUntil(CMessageCarrier& carrier, const std::function<bool()>& done)
{
    while (!done()) {
        if (carrier.WaitMessage(1))
            carrier.PumpMessage();
    }
}

} // namespace

TEST(CMessageCarrierTest, SendOnTheOwnerThreadIsADirectCall)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    int wakeUps = 0;
    carrier.SetWakeUp([&] { ++wakeUps; });
    EXPECT_TRUE(carrier.IsOwnerThread());
    EXPECT_EQ(carrier.Send(1025, 5, 7), 1037);
    EXPECT_EQ(SendMessage(carrier.GetHandle(), 1028, 0, 0), 1028);
    ASSERT_EQ(receiver.Calls().size(), 2u);
    EXPECT_EQ(receiver.Calls()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(carrier.PeekMessage());
    EXPECT_FALSE(carrier.PumpMessage());
    EXPECT_EQ(wakeUps, 0);
}

TEST(CMessageCarrierTest, SendFromAnotherThreadBlocksUntilTheOwnerPumps)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    std::atomic<int> wakeUps{0};
    carrier.SetWakeUp([&] { ++wakeUps; });
    std::atomic<bool> returned{false};
    intptr_t result = 0;
    std::thread sender([&] {
        result = SendMessage(carrier.GetHandle(), 1026, 100, 3);
        returned = true;
    });
    while (!carrier.PeekMessage())
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(receiver.Calls().empty());
    EXPECT_TRUE(carrier.PumpMessage());
    sender.join();
    EXPECT_EQ(wakeUps.load(), 1);   // called by the sender after queueing, once per call
    EXPECT_EQ(result, 1026 + 100 + 3);
    ASSERT_EQ(receiver.Calls().size(), 1u);
    EXPECT_EQ(receiver.Calls()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(carrier.PumpMessage());
}

TEST(CMessageCarrierTest, PumpFromAnotherThreadServesNothing)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    bool pumped = true;
    bool owner = true;
    std::thread other([&] {
        pumped = carrier.PumpMessage();
        owner = carrier.IsOwnerThread();
    });
    other.join();
    EXPECT_FALSE(pumped);
    EXPECT_FALSE(owner);
}

TEST(CMessageCarrierTest, SeveralSendersAreEachAnsweredInTheirOwnOrder)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    const int kSenders = 4;
    const int kCalls = 300;
    std::atomic<int> finished{0};
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kCalls; ++i) {
                intptr_t answer = carrier.Send(1025, static_cast<uintptr_t>(i), s);
                if (answer != 1025 + i + s)
                    ++wrongAnswers;
            }
            ++finished;
        });
    }
    ServeUntil(carrier, [&] { return finished.load() == kSenders; });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    std::vector<Call> calls = receiver.Calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kSenders * kCalls));
    std::vector<uintptr_t> next(kSenders, 0);
    for (const Call& call : calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.wParam, next[call.lParam]++);
    }
}

// A handler that waits for a second sender: the second call stays queued until the owner
// pumps again, here from inside the handler itself.
TEST(CMessageCarrierTest, CallQueuedDuringAHandlerWaitsForTheNextPump)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    std::atomic<bool> secondReturned{false};
    std::thread second;
    bool secondServedInside = false;
    receiver.onCall = [&](unsigned int msg) {
        if (msg != 1)
            return;
        second = std::thread([&] {
            carrier.Send(2, 0, 0);
            secondReturned = true;
        });
        while (!carrier.PeekMessage())
            std::this_thread::yield();
        EXPECT_FALSE(secondReturned.load());
        EXPECT_EQ(receiver.Calls().size(), 1u);
        secondServedInside = carrier.PumpMessage();   // a nested pump serves it
        // The owner also still sends to itself directly while inside a handler.
        EXPECT_EQ(carrier.Send(3, 0, 0), 3);
    };
    std::thread first([&] { carrier.Send(1, 0, 0); });
    ServeUntil(carrier, [&] { return secondReturned.load(); });
    first.join();
    second.join();
    EXPECT_TRUE(secondServedInside);
    std::vector<Call> calls = receiver.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].msg, 1u);
    EXPECT_EQ(calls[1].msg, 2u);
    EXPECT_EQ(calls[2].msg, 3u);
}

TEST(CMessageCarrierTest, WaitMessageTimesOutWithoutACall)
{
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    EXPECT_FALSE(carrier.WaitMessage(0));
    EXPECT_FALSE(carrier.WaitMessage(2));
}

TEST(CMessageCarrierTest, DestroyingTheCarrierReleasesQueuedSendersWithZero)
{
    RecordingReceiver receiver;
    auto carrier = std::make_unique<CMessageCarrier>(receiver);
    intptr_t result = -1;
    std::thread sender([&] { result = carrier->Send(1025, 1, 1); });
    while (!carrier->PeekMessage())
        std::this_thread::yield();
    carrier.reset();
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(receiver.Calls().empty());
}

TEST(CMessageCarrierTest, SenderBlockedInHandlerIsReleasedWhenTheHandlerReturns)
{
    // The owner is inside a long handler (waiting for a resume of its own) while a plug-in thread
    // keeps sending: nothing deadlocks once the owner serves its queue again.
    RecordingReceiver receiver;
    CMessageCarrier carrier(receiver);
    CEvent resume;
    std::atomic<bool> pluginDone{false};
    receiver.onCall = [&](unsigned int msg) {
        if (msg == 1)
            while (!resume.WaitFor(1))
                carrier.PumpMessage();
    };
    std::thread worker([&] { carrier.Send(1, 0, 0); });
    std::thread plugin([&] {
        for (int i = 0; i < 50; ++i)
            SendMessage(carrier.GetHandle(), 1025, 0, 0);
        pluginDone = true;
        resume.Set();
    });
    ServeUntil(carrier, [&] { return receiver.Calls().size() == 51u; });
    worker.join();
    plugin.join();
    EXPECT_EQ(receiver.Calls().size(), 51u);
}
