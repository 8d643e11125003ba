// A stop of the IDE's debug run that the window never waits for. The stop is requested and the
// window goes on; "Stopping..." stands in the status bar until the run's worker has ended (at
// the program's next return to Lua, at once unless it is inside a C call). A stop still pending
// after a second offers to end the IDE's run anyway; what was asked to follow the stop (a
// restart) runs once the worker has ended.
#pragma once

#include <chrono>
#include <functional>

#include <wx/timer.h>

class CDebugSession;
class wxFrame;

class CPendingStop {
public:
    CPendingStop(wxFrame& frame, CDebugSession& session);
    ~CPendingStop();
    CPendingStop(const CPendingStop&) = delete;
    CPendingStop& operator=(const CPendingStop&) = delete;

    // Stop Debugging; `then` runs once no worker is left (at once when none is active). A
    // second request of a stop pending for more than a second asks again.
    void Request(std::function<void()> then = {});
    bool IsPending() const { return m_bPending; }

private:
    void OnTick(wxTimerEvent& event);
    void OfferToEndAnyway();
    void Finish();

    wxFrame& m_frame;
    CDebugSession& m_session;
    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_since;
    bool m_bPending = false;
    bool m_bAsked = false;
    // The question's own event loop serves the timer as well.
    bool m_bInTick = false;
    std::function<void()> m_then;
};
