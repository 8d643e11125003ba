// The call stack tab is a read-only text pane whose margin 1 carries the arrow of the selected
// row; row i is line i of the text and entry i of the rows.
#include "app/CCallStackBar.h"

#include <wx/utils.h>

#include "app/CScintillaView.h"
#include "debugger/IPausedSession.h"
#include "editor/TextFromBytes.h"

bool CCallStackBar::Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side)
{
    if (!CCJControlBar::Create(parent, id, caption, size, side))
        return false;
    m_pView = AddView<CScintillaView>("Call Stack");
    m_pView->GetEditor().InitListMargins();
    Clear();
    return true;
}

void CCallStackBar::Clear()
{
    if (m_pView != nullptr && !m_arrRows.empty())
        m_pView->ClearText();
    m_nSelected = -1;
    m_arrRows.clear();
}

// The text of the pane depends on the rows' texts alone; a step that moved a row's line changes
// no text.
static bool SameTexts(const std::vector<DebugStackRow>& a, const std::vector<DebugStackRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text)
            return false;
    return true;
}

void CCallStackBar::ShowRows(const std::vector<DebugStackRow>& rows, int selection)
{
    if (m_pView == nullptr)
        return;
    if (SameTexts(rows, m_arrRows))
        m_arrRows = rows;
    else
        WriteRows(rows);
    ShowSelection(selection);
}

// Row i must stay line i: a line break inside a row's text (a file name may hold one) is shown
// as a space. A name that is not UTF-8 is shown by the one bytes-to-text rule. The text is
// written in one piece, so the pane repaints once.
void CCallStackBar::WriteRows(const std::vector<DebugStackRow>& rows)
{
    std::string text;
    for (const DebugStackRow& row : rows) {
        std::string line = row.text;
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        text += TextFromBytes(line).utf8_string();
        text += '\n';
    }
    m_pView->ClearText();
    m_pView->AppendText(text);
    m_arrRows = rows;
    m_nSelected = -1;
}

void CCallStackBar::ShowSelection(int row)
{
    if (row < 0 || row >= GetRowCount() || row == m_nSelected)
        return;
    m_nSelected = row;
    m_pView->GetEditor().SetStackMarker(row);
}

void CCallStackBar::SelectRow(int row)
{
    if (row < 0 || row >= GetRowCount() || m_pSession == nullptr)
        return;
    m_pSession->SelectRow(row);
}

// A double-click selects the row under the pointer; below the last row there is none.
intptr_t CCallStackBar::OnViewNotify(CScintillaView* view, wxStyledTextEvent& event)
{
    if (event.GetEventType() != wxEVT_STC_DOUBLECLICK || view != m_pView)
        return 0;
    wxStyledTextCtrl* control = view->GetEditor().GetControl();
    if (control == nullptr)
        return 0;
    const wxPoint client = control->ScreenToClient(wxGetMousePosition());
    SelectRow(view->GetEditor().LineFromPoint(client) - 1);
    return 0;
}
