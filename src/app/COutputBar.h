// The output pane: tabs "Build", "Debug" and "Find in Files", each a text pane. Text for a tab
// is queued and painted once per batch, so a program that prints a lot does not stall the
// window; a double-click on a Build or Debug line jumps to the source line it names.
#pragma once

#include <string>

#include <wx/timer.h>

#include "app/CNotifyTabBar.h"

class CCJMDIFrameWnd;
class CScintillaView;

class COutputBar : public CNotifyTabBar {
public:
    enum { TAB_BUILD = 0, TAB_DEBUG = 1, TAB_FIND = 2, TAB_COUNT = 3 };

    COutputBar();
    ~COutputBar() override;

    bool Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side);

    // The text pane of a tab, with all queued text in it; none for an unknown tab.
    CScintillaView* GetTabView(int tab);
    void ActivateTab(int tab);
    void ClearTab(int tab);
    // Queues the text; it reaches the pane in order within one paint interval.
    void AppendTabText(int tab, const std::string& text);
    // Writes all queued text into the panes now.
    void FlushPending();

    intptr_t OnViewNotify(CScintillaView* view, wxStyledTextEvent& event) override;
    // Shows the source line that a message line names; false when it names none.
    bool GoToMessage(const std::string& line);

protected:
    bool OnCreate() override;

private:
    intptr_t OnMessageNotify(CScintillaView* view, wxStyledTextEvent& event);
    void SchedulePaint();
    void OnPaintTimer(wxTimerEvent& event);

    CScintillaView* m_arrViews[TAB_COUNT] = {};
    std::string m_arrPending[TAB_COUNT];
    wxTimer m_timer;
};
