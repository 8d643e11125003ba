// The watches pane: the watch list, with the end of each label edit handed to the list.
#pragma once

#include "app/CCJControlBar.h"

class CWatchList;
class wxListEvent;

class CWatchesBar : public CCJControlBar {
public:
    enum { IDC_WATCH_LIST = 110 };

    // Message 1039: every watch evaluated again.
    void Redraw();
    CWatchList* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    void OnEndLabelEdit(wxListEvent& event);

    CWatchList* m_wndList = nullptr;
};
