// The text pane: editor creation with its pane id, sizing, read-only writing and the
// forwarding of notifications to the hosting bar.
#include "app/CScintillaView.h"

#include "app/CNotifyTabBar.h"

int CScintillaView::s_nNextPaneId = 104;

namespace {
// The notifications a hosting bar may want; each one reaches its OnViewNotify.
const wxEventTypeTag<wxStyledTextEvent>* const kForwarded[] = {
    &wxEVT_STC_DOUBLECLICK, &wxEVT_STC_MARGINCLICK, &wxEVT_STC_SAVEPOINTREACHED, &wxEVT_STC_SAVEPOINTLEFT,
    &wxEVT_STC_UPDATEUI,    &wxEVT_STC_CHARADDED,        &wxEVT_STC_DWELLSTART,
    &wxEVT_STC_DWELLEND,    &wxEVT_STC_ZOOM,        &wxEVT_STC_HOTSPOT_CLICK,    &wxEVT_STC_CALLTIP_CLICK,
};
} // namespace

CScintillaView::CScintillaView(wxWindow* parent) : CScintillaView(parent, ReservePaneId()) {}

CScintillaView::CScintillaView(wxWindow* parent, int paneId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), m_nEditorId(paneId)
{
    if (m_editor.Create(this, m_nEditorId)) {
        m_editor.SetReadOnly(true);
        for (const auto* type : kForwarded)
            m_editor.GetControl()->Bind(*type, &CScintillaView::OnNotify, this);
    }
    Bind(wxEVT_SIZE, &CScintillaView::OnSize, this);
}

void CScintillaView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_editor.IsCreated())
        m_editor.GetControl()->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
}

void CScintillaView::OnNotify(wxStyledTextEvent& event)
{
    event.Skip();
    if (auto* bar = dynamic_cast<CNotifyTabBar*>(CCJTabCtrlBar::FromView(this)))
        bar->OnViewNotify(this, event);
}

void CScintillaView::ClearText()
{
    if (!m_editor.IsCreated())
        return;
    m_editor.SetReadOnly(false);
    m_editor.ClearAll();
    m_editor.SetReadOnly(true);
}

void CScintillaView::AppendText(const std::string& text)
{
    AppendText(text.data(), text.size());
}

void CScintillaView::AppendText(const char* text, size_t length)
{
    if (!m_editor.IsCreated())
        return;
    m_editor.SetReadOnly(false);
    // Text goes in at the caret, which a click in the pane may have moved.
    m_editor.GotoLastLine();
    m_editor.AddText(text, length);
    m_editor.SetReadOnly(true);
    m_editor.GotoLastLine();
}
