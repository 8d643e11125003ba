// The output pane: tabs "Build", "Debug" and "Find in Files", each a text pane. Text for a tab
// is queued and painted once per batch, so a program that prints a lot does not stall the
// window; a double-click on a Build or Debug line jumps to the source line it names, one on a
// Find in Files line to the hit it lists, and Escape in the pane cancels a Find in Files.
// The tabs not in front at the start (Debug, Find in Files) get their panes just after the bar
// is first painted, or sooner when they are used.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <wx/timer.h>

#include "app/CNotifyTabBar.h"
#include "app/CProgramInputBox.h"

class CCJMDIFrameWnd;
class CScintillaView;
class wxBookCtrlEvent;
class wxPanel;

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
    // The input field under the Debug tab (none before the bar is created).
    CProgramInputBox* GetInputBox();
    // Where the input field's lines go, and whether it takes any; kept for a field made later.
    void SetInputHandlers(CProgramInputBox::Handlers handlers);
    void EnableInput(bool enable);
    // Makes the panes of every tab now.
    void MakeAllTabs();
    // What the user sent the program, shown in the Debug tab as a terminal shows it.
    void EchoInput(const std::string& text);

    intptr_t OnViewNotify(CScintillaView* view, wxStyledTextEvent& event) override;
    // Shows the source line that a message line names; false when it names none.
    bool GoToMessage(const std::string& line);
    // Where a double-clicked line of the Find in Files tab and Escape go; nowhere until set.
    void SetFindHandlers(std::function<bool(const std::string& line)> goToHit, std::function<void()> cancel);

protected:
    bool OnCreate() override;

private:
    // The tab's pane, made on its first use.
    CScintillaView* MakeTab(int tab);
    void MakeDebugPage(wxPanel* page);
    void OnFirstPaint(wxPaintEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);
    intptr_t OnMessageNotify(CScintillaView* view, wxStyledTextEvent& event);
    intptr_t OnFindNotify(CScintillaView* view, wxStyledTextEvent& event);
    void FocusEditorAfterJump();
    void OnCharHook(wxKeyEvent& event);
    void SchedulePaint();
    void OnPaintTimer(wxTimerEvent& event);
    void AppendTurn();
    bool AppendSomePending();

    CScintillaView* m_arrViews[TAB_COUNT] = {};
    wxPanel* m_arrPages[TAB_COUNT] = {};   // the pages of the tabs made later
    int m_arrPaneIds[TAB_COUNT] = {};   // their panes' ids, taken in tab order at creation
    CProgramInputBox* m_pInputBox = nullptr;
    CProgramInputBox::Handlers m_inputHandlers;
    bool m_bInputEnabled = false;
    std::string m_arrPending[TAB_COUNT];
    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_lastTurn;
    std::function<bool(const std::string&)> m_findGoToHit;
    std::function<void()> m_findCancel;
};
