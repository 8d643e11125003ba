// The watch list: one row per watch expression of the debug session, with its value, and always
// one empty row at the end where a new watch is typed. Row i < m_arrShown.size() shows watch i.
#pragma once

#include <string>
#include <vector>

#include "app/CCJListCtrl.h"
#include "debugger/IDebugSessionView.h"

class CDebugSession;

class CWatchList : public CCJListCtrl {
public:
    CWatchList(wxWindow* parent, wxWindowID id, long extraStyle = 0);

    // The session whose watches the rows show and edit.
    void SetSession(CDebugSession* session) { m_pSession = session; }
    // An empty row at the end, selected.
    void AddNewWatchRow();
    // The user ended editing row's label with `text` (not cancelled): the session's watch is
    // added, changed or (for an empty text) removed, and tells the rows back.
    void OnEndEdit(long row, const std::string& text);
    // The session's watches: only cells whose text changed are written.
    void ShowWatches(const std::vector<DebugWatchRow>& watches);

    std::vector<std::string> GetExpressions() const;

private:
    void OnItemActivated(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);
    wxWindow* RowArea();
    void SetCell(long row, int column, const wxString& text);

    CDebugSession* m_pSession = nullptr;
    std::vector<DebugWatchRow> m_arrShown;
};
