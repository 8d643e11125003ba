// The local variables pane: one report list of the selected stack level's locals, refilled
// each time a call stack row is selected and kept as it is while the program runs.
#pragma once

#include "app/CCJControlBar.h"

class CCJListCtrl;

class CVariablesBar : public CCJControlBar {
public:
    enum { IDC_LOCALS_LIST = 108 };

    // Message 1036: a row with the name as its label, then the type and the value text.
    void AddVariable(const char* name, const char* type, const char* value);
    void AddRow(const char* name, const char* type, const char* value) { AddVariable(name, type, value); }
    // Message 1035.
    void Clear();

    CCJListCtrl* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    CCJListCtrl* m_wndList = nullptr;
};
