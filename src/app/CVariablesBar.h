// The local variables pane: one report list of the selected stack level's locals, refilled
// each time a call stack row is selected and kept as it is while the program runs.
#pragma once

#include "app/CCJControlBar.h"

class CCJListCtrl;
class wxString;

class CVariablesBar : public CCJControlBar {
public:
    enum { IDC_LOCALS_LIST = 108 };

    // Message 1036: a row with the name as its label, then the type and the value text.
    void AddVariable(const char* name, const char* type, const char* value);
    void AddRow(const char* name, const char* type, const char* value) { AddVariable(name, type, value); }
    // Message 1035: the list is emptied; the rows that follow refill it.
    void Clear();
    // Ends a refill at once (otherwise it ends when the event loop next runs).
    void FinishRows();

    CCJListCtrl* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    void SetCell(long row, int column, const wxString& text);

    CCJListCtrl* m_wndList = nullptr;
    // A refill writes over the rows in place, so that a step, which changes few locals,
    // repaints only the rows that changed; rows past the refilled ones go when it ends.
    long m_nFilled = 0;
    bool m_bFilling = false;
};
