// The debugged program's output on its way to the Debug tab. The worker appends each text to
// a buffer instead of waiting for the user-interface thread once per print; a thread of its
// own hands the buffer to the frame a few milliseconds later, and the worker hands it over
// itself before any other notification it sends (a stop, the exit) and whenever the buffer
// grows large. So the texts arrive in order and unchanged, before what follows them, and
// promptly while the program goes on running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include <corvel/plugin.h>

class CMessageCarrier;

class CProgramOutput {
public:
    CProgramOutput() = default;
    // Ends the handing thread; call when no run is active.
    ~CProgramOutput();
    CProgramOutput(const CProgramOutput&) = delete;
    CProgramOutput& operator=(const CProgramOutput&) = delete;

    // The frame the texts go to and its carrier. Set while no run is active.
    void SetFrame(HWND frame, CMessageCarrier* carrier);
    // Starts the handing thread if it is not running (without it the worker hands every text
    // over at once).
    void Start();

    // Worker: keeps a copy of `length` bytes of `text` for the frame (NUL bytes included).
    void Append(const char* text, size_t length);
    // Hands what is kept to the frame now (nothing on the frame's own thread).
    void Flush();

private:
    // The worker waits for the frame only past this much: the handing thread sends every few
    // milliseconds, so a smaller bound would hold a printing program up whenever the window is
    // busy painting for a moment.
    static constexpr size_t kFlushSize = 1024 * 1024;
    void HandOver();
    void ThreadMain();

    HWND m_hFrame = nullptr;
    // Read before m_handMutex is taken (the carrier's own thread must not wait for it).
    std::atomic<CMessageCarrier*> m_pCarrier{nullptr};
    std::mutex m_mutex;            // guards the fields below
    std::condition_variable m_wake;
    std::string m_strKept;
    bool m_bStopping = false;
    std::mutex m_handMutex;        // held while a text is on its way, so none overtakes another
    std::thread m_thread;
};
