// The auto-reset event the paused worker waits on: one Set releases one wait, and a satisfied
// wait consumes the signal.
#include "platform/CEvent.h"

#include <chrono>

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = false;
}

void CEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

bool CEvent::WaitFor(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                       [this] { return m_bSignalled; }))
        return false;
    m_bSignalled = false;
    return true;
}
