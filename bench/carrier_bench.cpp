// Cost of one synchronous cross-thread send through the message carrier (what every line event
// of a debug run pays for its breakpoint query), as a ratio to a direct call on the owner thread.
#include "platform/CMessageCarrier.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class CountingReceiver : public IMessageReceiver {
public:
    intptr_t WindowProc(unsigned int, uintptr_t wParam, intptr_t) override { return static_cast<intptr_t>(wParam) + 1; }
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main()
{
    const int kCalls = 200000;
    CountingReceiver receiver;
    CMessageCarrier carrier(receiver);

    auto start = std::chrono::steady_clock::now();
    intptr_t sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += carrier.Send(1026, static_cast<uintptr_t>(i), 0);
    double direct = Seconds(start);

    std::atomic<bool> done{false};
    start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        for (int i = 0; i < kCalls; ++i)
            sum += SendMessage(carrier.GetHandle(), 1026, static_cast<uintptr_t>(i), 0);
        done = true;
    });
    while (!done.load()) {
        if (carrier.WaitMessage(1))
            carrier.PumpMessage();
    }
    sender.join();
    double crossThread = Seconds(start);

    std::printf("calls: %d (checksum %lld)\n", kCalls, static_cast<long long>(sum));
    std::printf("direct call on the owner thread: %.3f us\n", direct / kCalls * 1e6);
    std::printf("cross-thread send: %.3f us per round trip\n", crossThread / kCalls * 1e6);
    std::printf("ratio cross-thread / direct: %.1f\n", crossThread / direct);
    return 0;
}
