// An auto-reset event: Set releases exactly one wait (or the next one); a satisfied wait
// resets it.
#pragma once

#include <condition_variable>
#include <mutex>

class CEvent {
public:
    void Set();
    void Reset();
    void Wait();
    // False on timeout.
    bool WaitFor(int milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled = false;
};
