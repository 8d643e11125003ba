// The Debug tab's input field: its two keys, and the writing of what the program has not read.
#include "app/CProgramInputBox.h"

#include "app/AppTexts.h"

namespace {
constexpr int kFlushIntervalMs = 50;
} // namespace

CProgramInputBox::CProgramInputBox(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER),
      m_flushTimer(this)
{
    SetHint(wxString::FromUTF8(AppTexts::kProgramInputHint));
    SetToolTip(wxString::FromUTF8(AppTexts::kProgramInputHint));
    Bind(wxEVT_TEXT_ENTER, &CProgramInputBox::OnEnter, this);
    // Before the frame's accelerators and the text control's own keys.
    Bind(wxEVT_CHAR_HOOK, &CProgramInputBox::OnCharHook, this);
    Bind(wxEVT_TIMER, &CProgramInputBox::OnFlushTimer, this);
}

CProgramInputBox::~CProgramInputBox()
{
    m_flushTimer.Stop();
}

void CProgramInputBox::OnEnter(wxCommandEvent&)
{
    const std::string line = GetValue().utf8_string() + "\n";
    ChangeValue(wxEmptyString);
    if (m_handlers.send)
        FlushLater(m_handlers.send(line));
}

void CProgramInputBox::OnCharHook(wxKeyEvent& event)
{
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'D') {
        if (m_handlers.end)
            m_handlers.end();
        return;
    }
    event.Skip();
}

void CProgramInputBox::FlushLater(bool waiting)
{
    if (waiting && !m_flushTimer.IsRunning())
        m_flushTimer.Start(kFlushIntervalMs);
    else if (!waiting)
        m_flushTimer.Stop();
}

void CProgramInputBox::OnFlushTimer(wxTimerEvent&)
{
    FlushLater(m_handlers.flush && m_handlers.flush());
}
