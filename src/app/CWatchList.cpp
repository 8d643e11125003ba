// Editing watches in place: a double-click on a row's label edits it; the bar hands the end of
// an edit to OnEndEdit, which keeps the rows and m_arrExpressions aligned.
#include "app/CWatchList.h"

#include <wx/utils.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "debugger/DebugMessages.h"

static wxString FromBytes(const std::string& text)
{
    const wxString utf8 = wxString::FromUTF8(text.c_str());
    return utf8.empty() && !text.empty() ? wxString(text.c_str(), wxConvISO8859_1) : utf8;
}

CWatchList::CWatchList(wxWindow* parent, wxWindowID id, long extraStyle)
    : CCJListCtrl(parent, id, wxLC_EDIT_LABELS | extraStyle)
{
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CWatchList::OnItemActivated, this);
    Bind(wxEVT_LIST_KEY_DOWN, &CWatchList::OnKeyDown, this);
}

// F2 edits the selected row's label, as in other lists whose labels can be edited.
void CWatchList::OnKeyDown(wxListEvent& event)
{
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (event.GetKeyCode() == WXK_F2 && row >= 0)
        EditLabel(row);
    else
        event.Skip();
}

// A double-click on a row's label edits it; on another column it is left to the control. Enter
// (the pointer elsewhere) edits the current row's label, so watches can be typed without a mouse.
void CWatchList::OnItemActivated(wxListEvent& event)
{
    SetFocus();
    const wxPoint point = RowArea()->ScreenToClient(wxGetMousePosition());
    int flags = 0;
    const long row = HitTest(point, flags);
    // The generic control's hit test gives no column: column 0 spans the first column's width.
    int x = 0;
    CalcUnscrolledPosition(point.x, point.y, &x, nullptr);
    const bool onRow = row >= 0 && row == event.GetIndex();
    if (!onRow || (x >= 0 && x < GetColumnWidth(0)))
        EditLabel(event.GetIndex());
    else
        event.Skip();
}

// Hit tests take the coordinates of the window of the rows, below the header. The generic list
// control names it only by a pointer to a class it does not declare, so it is found among the
// children by address.
wxWindow* CWatchList::RowArea()
{
    for (wxWindow* child : GetChildren())
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin))
            return child;
    return this;
}

void CWatchList::AddNewWatchRow()
{
    const long row = InsertItem(GetItemCount(), wxString());
    SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CWatchList::OnEndEdit(long row, const std::string& text)
{
    const long count = static_cast<long>(m_arrExpressions.size());
    if (row < 0 || row > count)
        return;
    if (row == count) {
        if (text.empty())
            return;
        m_arrExpressions.push_back(text);
        AddNewWatchRow();
        UpdateRow(row);
        return;
    }
    if (text.empty()) {
        DeleteItem(row);
        m_arrExpressions.erase(m_arrExpressions.begin() + row);
        return;
    }
    m_arrExpressions[static_cast<size_t>(row)] = text;
    UpdateRow(row);
}

void CWatchList::UpdateRow(long row)
{
    if (row < 0 || row >= static_cast<long>(m_arrExpressions.size()))
        return;
    const std::string& expression = m_arrExpressions[static_cast<size_t>(row)];
    SetCell(row, 0, FromBytes(expression));
    CMainFrame* frame = wxGetApp().GetMainFrame();
    if (frame != nullptr && frame->m_nMode == UIMODE_BREAK)
        SetCell(row, 1, FromBytes(Evaluate(expression)));
}

void CWatchList::RefreshAll()
{
    for (size_t i = 0; i < m_arrExpressions.size(); ++i)
        SetCell(static_cast<long>(i), 1, FromBytes(Evaluate(m_arrExpressions[i])));
}

// Every write repaints its row, and at a step most values stay the same: only changes are written.
void CWatchList::SetCell(long row, int column, const wxString& text)
{
    if (GetItemText(row, column) != text)
        SetItem(row, column, text);
}

std::string CWatchList::Evaluate(const std::string& expression) const
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    return frame != nullptr ? frame->m_debugger.EvaluateWatch(expression) : std::string();
}
