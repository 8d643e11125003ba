// The call stack tab is a read-only text pane whose margin 1 carries the arrow of the selected
// row; row i is line i of the text and entry i of both arrays.
#include "app/CCallStackBar.h"

#include <wx/utils.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "app/CScintillaView.h"
#include "app/CVariablesBar.h"
#include "app/CWatchesBar.h"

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
    if (m_pView != nullptr)
        m_pView->ClearText();
    m_nSelected = -1;
    m_arrLines.clear();
    m_arrFiles.clear();
}

// Row i must stay line i: a line break inside a row's text (a file name may hold one) is shown
// as a space.
void CCallStackBar::AddRow(const char* text, const char* file, int line)
{
    std::string row(text);
    for (char& c : row)
        if (c == '\n' || c == '\r')
            c = ' ';
    m_pView->AppendText(row + "\n");
    m_arrFiles.emplace_back(file);
    m_arrLines.push_back(static_cast<unsigned>(line));
}

void CCallStackBar::SelectRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_nSelected = row;
    m_pView->GetEditor().SetStackMarker(row);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    if (frame == nullptr)
        return;
    frame->ShowSourceLine(m_arrFiles[static_cast<size_t>(row)].c_str(), static_cast<int>(m_arrLines[static_cast<size_t>(row)]));
    frame->m_debugger.ShowLocals();
    if (frame->m_wndLocals != nullptr)
        frame->m_wndLocals->FinishRows();
    // The stop's own refresh of the watches comes before row 0 is selected, when no level's
    // locals are visible; evaluated again here, the watches see the selected level's locals.
    if (frame->m_wndWatches != nullptr)
        frame->m_wndWatches->Redraw();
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
