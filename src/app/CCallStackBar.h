// The call stack pane: one text row per listed stack level of the paused program, an arrow in
// the margin on the selected row. The rows and the selection are the debug session's; a
// double-click asks the session to select a row.
#pragma once

#include <string>
#include <vector>

#include "app/CNotifyTabBar.h"
#include "debugger/IDebugSessionView.h"

class IPausedSession;
class CScintillaView;

class CCallStackBar : public CNotifyTabBar {
public:
    bool Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side);
    // The session a double-click selects rows of.
    void SetSession(IPausedSession* session) { m_pSession = session; }

    // No rows, no selection.
    void Clear();
    // The rows of a stop and the selected row. Rows that did not change are not written again:
    // a step usually changes the top row's line only.
    void ShowRows(const std::vector<DebugStackRow>& rows, int selection);
    // A double-click's choice: selected through the session; rows outside the list are ignored.
    void SelectRow(int row);
    // The selected row, -1 when none.
    int GetSelected() const { return m_nSelected; }
    int GetCurrentLevel() const { return m_nSelected; }

    int GetRowCount() const { return static_cast<int>(m_arrRows.size()); }
    const std::string& GetRowFile(int row) const { return m_arrRows[static_cast<size_t>(row)].file; }
    unsigned GetRowLine(int row) const { return static_cast<unsigned>(m_arrRows[static_cast<size_t>(row)].line); }
    CScintillaView* GetStackView() const { return m_pView; }

    intptr_t OnViewNotify(CScintillaView* view, wxStyledTextEvent& event) override;

private:
    void WriteRows(const std::vector<DebugStackRow>& rows);
    void ShowSelection(int row);

    IPausedSession* m_pSession = nullptr;
    int m_nSelected = -1;
    std::vector<DebugStackRow> m_arrRows;
    CScintillaView* m_pView = nullptr;
};
