// The watch list: one row per watch expression of the debug session, with its value, and always
// one empty row at the end where a new watch is typed. A watch whose value is a table or a
// function opens as a local's does, its fields listed under its row.
#pragma once

#include <string>
#include <vector>

#include "app/CVariableList.h"
#include "debugger/IDebugSessionView.h"

class IPausedSession;

class CWatchList : public CVariableList {
public:
    CWatchList(wxWindow* parent, wxWindowID id, long extraStyle = 0);

    // An empty row at the end, selected.
    void AddNewWatchRow();
    // The user ended editing row's label with `text` (not cancelled): the session's watch is
    // added, changed or (for an empty text) removed, and tells the rows back. Rows of opened
    // values are no watches: their labels are not edited.
    void OnEndEdit(long row, const std::string& text);
    // The session's watches: only cells whose text changed are written.
    void ShowWatches(const std::vector<DebugWatchRow>& watches);

    std::vector<std::string> GetExpressions() const;

private:
    void OnItemActivated(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);
    void OnBeginLabelEdit(wxListEvent& event);
    // The watch a row shows (-1 for a row of an opened value); the new-watch row is the count.
    int WatchOfRow(long row) const;

    std::vector<DebugWatchRow> m_arrShown;
};
