// The watches pane: the watch list, with the end of each label edit handed to the list.
#pragma once

#include <vector>

#include "app/CCJControlBar.h"
#include "debugger/IDebugSessionView.h"

class CWatchList;
class wxListEvent;

class CWatchesBar : public CCJControlBar {
public:
    enum { IDC_WATCH_LIST = 110 };

    // The session's watches and their results.
    void ShowWatches(const std::vector<DebugWatchRow>& watches);
    CWatchList* GetList() const { return m_wndList; }

protected:
    bool OnCreate() override;

private:
    void OnEndLabelEdit(wxListEvent& event);

    CWatchList* m_wndList = nullptr;
};
