// The worker thread of a debug run: started at construction, its end observable without
// joining, so the UI thread can poll it while it serves queued messages.
#include "platform/CWorkerThread.h"

#include <chrono>
#include <system_error>

CWorkerThread::CWorkerThread(std::function<void()> body)
{
    // Holding the lock while m_thread is assigned keeps the body from starting (and from
    // reading m_thread through IsCurrentThread) before the object is complete.
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            { std::lock_guard<std::mutex> started(m_mutex); }
            body();
            MarkEnded();
        });
    } catch (const std::system_error&) {
        m_bEnded = true;
    }
}

CWorkerThread::~CWorkerThread()
{
    // A thread that deletes its own object cannot join itself; it is let go instead.
    if (m_thread.joinable() && IsCurrentThread())
        m_thread.detach();
    Join();
}

bool CWorkerThread::HasEnded() const
{
    return m_bEnded.load();
}

bool CWorkerThread::WaitEnded(int milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvEnded.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                              [this] { return m_bEnded.load(); });
}

void CWorkerThread::Join()
{
    if (m_thread.joinable() && !IsCurrentThread())
        m_thread.join();
}

bool CWorkerThread::IsCurrentThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

void CWorkerThread::MarkEnded()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnded = true;
    }
    m_cvEnded.notify_all();
}
