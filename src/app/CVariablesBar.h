// The local variables pane: one report list of the selected stack level's locals, refilled
// each time the session lists them and kept as it is while the program runs.
#pragma once

#include <vector>

#include "app/CCJControlBar.h"
#include "debugger/IDebugSessionView.h"

class CCJListCtrl;
class wxString;

class CVariablesBar : public CCJControlBar {
public:
    enum { IDC_LOCALS_LIST = 108 };

    // The locals of the selected level: rows are written over in place, so that a step,
    // which changes few locals, repaints only the rows that changed.
    void ShowLocals(const std::vector<DebugLocalRow>& locals);

    CCJListCtrl* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    void SetCell(long row, int column, const wxString& text);

    CCJListCtrl* m_wndList = nullptr;
};
