// The pending stop: its status text, the question after a second, and the end of the run seen
// by a timer (the worker's last messages can be served before it has ended, with no event left
// to bring another idle turn).
#include "app/CPendingStop.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "app/AppTexts.h"
#include "debugger/CDebugSession.h"
#include "debugger/DebugTexts.h"
#include "editor/DialogHooks.h"

namespace {

constexpr int kTickMilliseconds = 20;
constexpr auto kPatience = std::chrono::seconds(1);

} // namespace

CPendingStop::CPendingStop(wxFrame& frame, CDebugSession& session) : m_frame(frame), m_session(session)
{
    m_timer.Bind(wxEVT_TIMER, &CPendingStop::OnTick, this);
}

CPendingStop::~CPendingStop()
{
    m_timer.Stop();
}

void CPendingStop::Request(std::function<void()> then)
{
    if (then)
        m_then = std::move(then);
    if (!m_session.IsRunActive()) {
        m_session.CheckRunEnd();
        Finish();
        return;
    }
    m_session.RequestStop();
    if (m_bPending) {
        m_bAsked = m_bAsked && std::chrono::steady_clock::now() - m_since < kPatience;
        return;
    }
    m_bPending = true;
    m_bAsked = false;
    m_since = std::chrono::steady_clock::now();
    m_frame.SetStatusText(DebugTexts::kStopping, 0);
    m_timer.Start(kTickMilliseconds);
}

void CPendingStop::OnTick(wxTimerEvent&)
{
    if (m_bInTick)
        return;
    m_bInTick = true;
    m_session.CheckRunEnd();
    if (!m_session.IsRunActive())
        Finish();
    else if (!m_bAsked && std::chrono::steady_clock::now() - m_since >= kPatience)
        OfferToEndAnyway();
    m_bInTick = false;
}

// The run may end while the question is open; then its answer changes nothing.
void CPendingStop::OfferToEndAnyway()
{
    m_bAsked = true;
    if (!m_session.IsStopPending())
        return;
    const bool endAnyway = ShowMessageBox(DebugTexts::kEndRunAnyway, wxYES_NO | wxICON_QUESTION, &m_frame) == wxYES;
    if (endAnyway)
        m_session.AbandonRun();
}

void CPendingStop::Finish()
{
    m_timer.Stop();
    if (m_bPending) {
        m_bPending = false;
        m_frame.SetStatusText(AppTexts::kReady, 0);
    }
    std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    if (then)
        then();
}
