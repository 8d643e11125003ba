// Editing watches in place: a double-click on a row's label edits it; the bar hands the end of
// an edit to OnEndEdit, which gives it to the session, whose watches come back to ShowWatches.
#include "app/CWatchList.h"

#include <wx/utils.h>

#include "debugger/IPausedSession.h"

CWatchList::CWatchList(wxWindow* parent, wxWindowID id, long extraStyle)
    : CVariableList(parent, id, 1, -1, wxLC_EDIT_LABELS | extraStyle)
{
    SetTrailingRows(1);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CWatchList::OnItemActivated, this);
    Bind(wxEVT_LIST_KEY_DOWN, &CWatchList::OnKeyDown, this);
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &CWatchList::OnBeginLabelEdit, this);
}

int CWatchList::WatchOfRow(long row) const
{
    const long lines = static_cast<long>(GetLines().size());
    if (row == lines)
        return static_cast<int>(m_arrShown.size());
    const Line* line = LineAt(row);
    return line != nullptr && line->depth == 0 ? line->root : -1;
}

void CWatchList::OnBeginLabelEdit(wxListEvent& event)
{
    if (WatchOfRow(event.GetIndex()) < 0)
        event.Veto();
}

// F2 edits the selected row's label, as in other lists whose labels can be edited; on a row
// of an opened value it edits the value.
void CWatchList::OnKeyDown(wxListEvent& event)
{
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (event.GetKeyCode() == WXK_F2 && row >= 0 && WatchOfRow(row) >= 0)
        EditLabel(row);
    else
        event.Skip();
}

// A double-click on a row's label edits it; on another column it is left to the control. Enter
// (the pointer elsewhere) edits the current row's label, so watches can be typed without a mouse.
// The expander, and the rows of opened values, are the value list's.
void CWatchList::OnItemActivated(wxListEvent& event)
{
    SetFocus();
    const wxPoint point = RowArea()->ScreenToClient(wxGetMousePosition());
    int flags = 0;
    const long row = HitTest(point, flags);
    bool onExpander = false;
    const int column = ColumnAt(point, onExpander);
    const bool onRow = row >= 0 && row == event.GetIndex();
    const Line* line = LineAt(event.GetIndex());
    if (WatchOfRow(event.GetIndex()) < 0 || (onRow && onExpander && line != nullptr && line->variable.reference > 0))
        event.Skip();
    else if (!onRow || column == 0)
        EditLabel(event.GetIndex());
    else
        event.Skip();
}

void CWatchList::AddNewWatchRow()
{
    SetItemCount(GetItemCount() + 1);
    SetItemState(GetItemCount() - 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CWatchList::OnEndEdit(long row, const std::string& text)
{
    const int watch = WatchOfRow(row);
    const int count = static_cast<int>(m_arrShown.size());
    if (watch < 0 || m_pSession == nullptr)
        return;
    if (watch == count) {
        if (!text.empty())
            m_pSession->AddWatch(text);
    } else if (text.empty()) {
        m_pSession->RemoveWatch(watch);
    } else {
        m_pSession->EditWatch(watch, text);
    }
}

// A watch's rows stay open while its expression and place stay the same.
void CWatchList::ShowWatches(const std::vector<DebugWatchRow>& watches)
{
    std::vector<DebugVariable> roots;
    std::vector<std::string> keys;
    for (size_t i = 0; i < watches.size(); ++i) {
        roots.push_back({watches[i].expression, "", watches[i].result, watches[i].reference, false});
        keys.push_back("W" + std::to_string(i) + ":" + watches[i].expression);
    }
    m_arrShown = watches;
    ShowRoots(roots, keys);
}

std::vector<std::string> CWatchList::GetExpressions() const
{
    std::vector<std::string> expressions;
    for (const DebugWatchRow& watch : m_arrShown)
        expressions.push_back(watch.expression);
    return expressions;
}
