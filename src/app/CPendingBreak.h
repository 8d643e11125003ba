// A Break of the IDE's run that has not stopped the program yet. A program running Lua stops
// within microseconds of the request, and so does one waiting for input in the io library; one
// still running after a moment is inside another C call (a child process, say), and "Waiting
// for the program to return from a C function..." stands in the status bar until it stops
// there, ends or is stopped.
#pragma once

#include <wx/timer.h>

class CDebugSession;
class wxFrame;

class CPendingBreak {
public:
    CPendingBreak(wxFrame& frame, CDebugSession& session);
    ~CPendingBreak();
    CPendingBreak(const CPendingBreak&) = delete;
    CPendingBreak& operator=(const CPendingBreak&) = delete;

    // The Break command.
    void Request();
    // The frame's mode changed: a stop or the end of the run takes the text back.
    void OnModeChanged(int mode);
    bool IsWaiting() const { return m_bShown; }

private:
    void OnTick(wxTimerEvent& event);
    void Finish();

    wxFrame& m_frame;
    CDebugSession& m_session;
    wxTimer m_timer;
    bool m_bShown = false;
};
