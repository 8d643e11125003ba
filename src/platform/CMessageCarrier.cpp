// The synchronous call carrier: calls from other threads wait in a queue until the owner thread
// serves them, and their senders stay blocked until their handler has returned.
#include "platform/CMessageCarrier.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A round trip takes about a microsecond while both threads are awake, against some fifteen
// when each side sleeps on its condition variable; so both sides spin this long first.
const auto kSpinTime = std::chrono::microseconds(50);

// Lives on the sender's stack for as long as the sender is blocked.
struct PendingCall {
    unsigned int msg;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
    std::atomic<bool> done{false};
};

// Spins until `ready` holds or the spin time is over; true when it holds.
template <typename Ready>
bool SpinFor(Ready ready)
{
    auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int i = 0;; ++i) {
        if (ready())
            return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

} // namespace

struct CMessageCarrier::Impl {
    explicit Impl(IMessageReceiver& receiver) : receiver(receiver), owner(std::this_thread::get_id()) {}

    IMessageReceiver& receiver;
    const std::thread::id owner;
    mutable std::mutex mutex;
    mutable std::condition_variable queued;   // the owner waits here for calls
    std::condition_variable answered;         // senders wait here for their results
    std::deque<PendingCall*> queue;
    std::atomic<size_t> queuedCount{0};       // queue.size(), readable without the lock
    mutable std::atomic<bool> woken{false};   // a Wake not yet seen by a wait
    mutable bool lastWaitServed = true;       // owner only: the last wait did not time out
    std::function<void()> wakeUp;
    int blockedSenders = 0;
    bool closing = false;

    void Complete(PendingCall& call, intptr_t result)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            call.result = result;
            call.done.store(true, std::memory_order_release);
        }
        answered.notify_all();
    }
};

CMessageCarrier::CMessageCarrier(IMessageReceiver& receiver) : m_pImpl(new Impl(receiver))
{
    m_window.carrier = this;
    m_window.window.send = [](HWND window, unsigned int msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        // The handle is the address of the first member of a Window.
        return reinterpret_cast<Window*>(window)->carrier->Send(msg, wParam, lParam);
    };
}

CMessageCarrier::~CMessageCarrier()
{
    // Senders still queued get 0 instead of a handler, and the carrier waits until each of
    // them has left Send, so none is left blocked on a destroyed object.
    {
        std::unique_lock<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->closing = true;
        for (PendingCall* call : m_pImpl->queue)
            call->done.store(true, std::memory_order_release);
        m_pImpl->queue.clear();
        m_pImpl->queuedCount = 0;
        m_pImpl->answered.notify_all();
        m_pImpl->answered.wait(lock, [this] { return m_pImpl->blockedSenders == 0; });
    }
    delete m_pImpl;
}

void CMessageCarrier::SetWakeUp(std::function<void()> wakeUp)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->wakeUp = std::move(wakeUp);
}

HWND CMessageCarrier::GetHandle()
{
    return &m_window.window;
}

intptr_t CMessageCarrier::Send(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    if (IsOwnerThread())
        return m_pImpl->receiver.WindowProc(msg, wParam, lParam);

    PendingCall call;
    call.msg = msg;
    call.wParam = wParam;
    call.lParam = lParam;
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        if (m_pImpl->closing)
            return 0;
        m_pImpl->queue.push_back(&call);
        m_pImpl->queuedCount = m_pImpl->queue.size();
        ++m_pImpl->blockedSenders;
        wakeUp = m_pImpl->wakeUp;
    }
    m_pImpl->queued.notify_all();
    if (wakeUp)
        wakeUp();

    SpinFor([&call] { return call.done.load(std::memory_order_acquire); });
    std::unique_lock<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->answered.wait(lock, [&call] { return call.done.load(std::memory_order_relaxed); });
    --m_pImpl->blockedSenders;
    if (m_pImpl->closing)
        m_pImpl->answered.notify_all();
    return call.result;
}

bool CMessageCarrier::PeekMessage() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return !m_pImpl->queue.empty();
}

bool CMessageCarrier::PumpMessage()
{
    if (!IsOwnerThread())
        return false;
    PendingCall* call;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        if (m_pImpl->queue.empty())
            return false;
        call = m_pImpl->queue.front();
        m_pImpl->queue.pop_front();
        m_pImpl->queuedCount = m_pImpl->queue.size();
    }
    intptr_t result = 0;
    try {
        result = m_pImpl->receiver.WindowProc(call->msg, call->wParam, call->lParam);
    } catch (...) {
        m_pImpl->Complete(*call, 0);
        throw;
    }
    m_pImpl->Complete(*call, result);
    return true;
}

void CMessageCarrier::Wake()
{
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->woken.store(true);
        wakeUp = m_pImpl->wakeUp;
    }
    m_pImpl->queued.notify_all();
    if (wakeUp)
        wakeUp();
}

// The spin pays while calls come one after another (a printing program); a wait that timed out
// spins not at the next one, or an owner that polls a quiet run would keep a core busy.
bool CMessageCarrier::WaitMessage(int milliseconds) const
{
    if (milliseconds > 0 && m_pImpl->lastWaitServed &&
        SpinFor([this] { return m_pImpl->queuedCount.load() > 0 || m_pImpl->woken.load(); })) {
        m_pImpl->woken.store(false);
        return m_pImpl->queuedCount.load() > 0;
    }
    std::unique_lock<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->lastWaitServed =
        m_pImpl->queued.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                                 [this] { return !m_pImpl->queue.empty() || m_pImpl->woken.load(); });
    m_pImpl->woken.store(false);
    return !m_pImpl->queue.empty();
}

bool CMessageCarrier::IsOwnerThread() const
{
    return std::this_thread::get_id() == m_pImpl->owner;
}
