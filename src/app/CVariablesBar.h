// The local variables pane: one report list of the selected stack level's locals, refilled
// each time the session lists them and kept as it is while the program runs.
#pragma once

#include <vector>

#include "app/CCJControlBar.h"
#include "debugger/IDebugSessionView.h"

class IPausedSession;
class CVariableList;

class CVariablesBar : public CCJControlBar {
public:
    enum { IDC_LOCALS_LIST = 108 };

    // The locals of the selected level: rows are written over in place, so that a step,
    // which changes few locals, repaints only the rows that changed.
    // A table or function among them opens; so does the Upvalues node after them, there when
    // the level's function has upvalues.
    void ShowLocals(const std::vector<DebugLocalRow>& locals);
    // The session whose values the rows open and assign.
    void SetSession(IPausedSession* session);

    CVariableList* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    CVariableList* m_wndList = nullptr;
};
