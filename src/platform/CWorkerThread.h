// A worker thread whose end can be polled. The thread object outlives the thread: it stays
// joinable until it is destroyed or Join is called.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CWorkerThread {
public:
    // Starts `body` at once; false from Started() when the thread could not be created.
    explicit CWorkerThread(std::function<void()> body);
    ~CWorkerThread();   // joins

    bool Started() const { return m_thread.joinable(); }
    // True once the body has returned (or the thread ended by a non-local exit).
    bool HasEnded() const;
    // Waits up to `milliseconds` for the end; true when ended.
    bool WaitEnded(int milliseconds) const;
    void Join();
    bool IsCurrentThread() const;

    // For a body that leaves through a non-local exit: marks the end before it goes.
    void MarkEnded();

private:
    std::atomic<bool> m_bEnded{false};
    // Guards the start (the thread runs only once m_thread is assigned) and signals the end.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvEnded;
    std::thread m_thread;
};
