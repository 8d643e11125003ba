// Editing watches in place: a double-click on a row's label edits it; the bar hands the end of
// an edit to OnEndEdit, which gives it to the session, whose watches come back to ShowWatches.
#include "app/CWatchList.h"

#include <wx/utils.h>

#include "debugger/CDebugSession.h"
#include "editor/TextFromBytes.h"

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
    const long count = static_cast<long>(m_arrShown.size());
    if (row < 0 || row > count || m_pSession == nullptr)
        return;
    if (row == count) {
        if (!text.empty())
            m_pSession->AddWatch(text);
    } else if (text.empty()) {
        m_pSession->RemoveWatch(static_cast<int>(row));
    } else {
        m_pSession->EditWatch(static_cast<int>(row), text);
    }
}

void CWatchList::ShowWatches(const std::vector<DebugWatchRow>& watches)
{
    const long count = static_cast<long>(watches.size());
    // The new-watch row is the last one: rows past it go, missing ones come before it.
    for (long row = GetItemCount() - 2; row >= count; --row)
        DeleteItem(row);
    while (GetItemCount() < count + 1)
        InsertItem(GetItemCount() - 1 < 0 ? 0 : GetItemCount() - 1, wxString());
    for (long row = 0; row < count; ++row) {
        SetCell(row, 0, TextFromBytes(watches[static_cast<size_t>(row)].expression));
        SetCell(row, 1, TextFromBytes(watches[static_cast<size_t>(row)].result));
    }
    m_arrShown = watches;
}

std::vector<std::string> CWatchList::GetExpressions() const
{
    std::vector<std::string> expressions;
    for (const DebugWatchRow& watch : m_arrShown)
        expressions.push_back(watch.expression);
    return expressions;
}

// Every write repaints its row, and at a step most values stay the same: only changes are written.
void CWatchList::SetCell(long row, int column, const wxString& text)
{
    if (GetItemText(row, column) != text)
        SetItem(row, column, text);
}
