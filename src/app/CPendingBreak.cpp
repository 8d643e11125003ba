// The pending Break: a one-shot timer after the request, the waiting text while the worker has
// not reached the hook since, and Ready again once it has.
#include "app/CPendingBreak.h"

#include <wx/frame.h>
#include <wx/statusbr.h>

#include "app/AppTexts.h"
#include "debugger/CDebugSession.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"

namespace {

// Far above a Break's time to a stop in Lua code, short enough to tell the user at once.
constexpr int kPatienceMilliseconds = 150;

} // namespace

CPendingBreak::CPendingBreak(wxFrame& frame, CDebugSession& session) : m_frame(frame), m_session(session)
{
    m_timer.Bind(wxEVT_TIMER, &CPendingBreak::OnTick, this);
}

CPendingBreak::~CPendingBreak()
{
    m_timer.Stop();
}

void CPendingBreak::Request()
{
    m_session.Break();
    if (m_session.GetDebugger().GetMode() == DM_BREAK)
        m_timer.StartOnce(kPatienceMilliseconds);
}

// The mode stays DM_BREAK until the worker's next hook event takes it: a worker still in it
// after the patience has not run a Lua instruction since the request.
void CPendingBreak::OnTick(wxTimerEvent&)
{
    if (m_session.GetMode() != UIMODE_RUN || m_session.IsStopPending() || !m_session.IsRunActive() ||
        m_session.GetDebugger().GetMode() != DM_BREAK)
        return;
    m_bShown = true;
    m_frame.SetStatusText(DebugTexts::kWaitingForC, 0);
}

void CPendingBreak::OnModeChanged(int mode)
{
    if (mode != UIMODE_RUN)
        Finish();
}

void CPendingBreak::Finish()
{
    m_timer.Stop();
    if (!m_bShown)
        return;
    m_bShown = false;
    // A stop requested meanwhile has put its own text there.
    if (m_frame.GetStatusBar() != nullptr && m_frame.GetStatusBar()->GetStatusText(0) == DebugTexts::kWaitingForC)
        m_frame.SetStatusText(AppTexts::kReady, 0);
}
