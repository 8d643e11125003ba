// Batching of the program's output between the worker and the frame.
#include "debugger/CProgramOutput.h"

#include <chrono>

#include "debugger/DebugMessages.h"
#include "platform/CMessageCarrier.h"

namespace {

// How long a text may wait for more to join it.
constexpr auto kGatherTime = std::chrono::milliseconds(8);

} // namespace

CProgramOutput::~CProgramOutput()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CProgramOutput::SetFrame(HWND frame, CMessageCarrier* carrier)
{
    std::lock_guard<std::mutex> lock(m_handMutex);
    m_hFrame = frame;
    m_pCarrier = carrier;
}

void CProgramOutput::Start()
{
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread(&CProgramOutput::ThreadMain, this);
    } catch (const std::system_error&) {
        // Without the thread the worker hands its texts over itself, at once.
    }
}

void CProgramOutput::Append(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return;
    bool wake = false;
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_strKept.empty();
        m_strKept.append(text, length);
        full = m_strKept.size() >= kFlushSize || !m_thread.joinable();
    }
    if (full)
        Flush();
    else if (wake)
        m_wake.notify_one();
}

// The frame's own thread never waits here: what it sends itself (a resume, the inspection's
// rows) is no notification of the run, and it may be serving the very hand-over in progress.
void CProgramOutput::Flush()
{
    CMessageCarrier* const carrier = m_pCarrier.load();
    if (carrier != nullptr && carrier->IsOwnerThread())
        return;
    std::lock_guard<std::mutex> lock(m_handMutex);
    HandOver();
}

// With m_handMutex held.
void CProgramOutput::HandOver()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text.swap(m_strKept);
    }
    // With its length: the program's output may hold NUL bytes.
    if (!text.empty())
        SendMessage(m_hFrame, WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(text.c_str()),
                    static_cast<intptr_t>(text.size()));
}

void CProgramOutput::ThreadMain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || !m_strKept.empty(); });
        if (m_bStopping)
            return;
        m_wake.wait_for(lock, kGatherTime, [this] { return m_bStopping; });
        lock.unlock();
        Flush();
        lock.lock();
    }
}
