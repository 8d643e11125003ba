// The output the user sees: a build or a run by its key brings a hidden Output pane back with
// its tab in front, and a double-click on a build error leaves the keyboard in the editor at
// the error's line. Run with and without a window manager (the ".openbox" cases).
#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

namespace {

class OutputPaneShownTest : public CIdeTest {
protected:
    CProjectFile* StartWithFile(const std::string& file, const std::string& text)
    {
        return StartWithProjectFile("shown", file, text);
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_pFrame->Raise();
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }

    bool OutputShown() { return m_pFrame->IsBarVisible(m_pFrame->GetOutputBar()->GetId()); }
    int ActiveTab() { return m_pFrame->GetOutputBar()->GetActiveIndex(); }

    // The Find in Files tab in front, then the pane hidden by View > Output.
    void HideOutputBehindAnotherTab()
    {
        m_pFrame->GetOutputBar()->ActivateTab(COutputBar::TAB_FIND);
        m_pFrame->RunCommand(ID_VIEW_OUTPUT);
        PumpEvents(50);
        ASSERT_FALSE(OutputShown());
    }

    wxUIActionSimulator m_sim;
};

TEST_F(OutputPaneShownTest, BuildsAndADebugRunShowTheHiddenPaneWithTheirTab)
{
    // A program that ends without an error (print needs the standard plug-in), so the run ends.
    CProjectFile* entry = StartWithFile("main.lua", "local a = 1\n_ALERT(a)\n");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(wxGetApp().ShowFileLine(entry, 1), nullptr);   // Compile needs the file in front
    PumpEvents(100);
    struct Case { const char* what; int key; int modifiers; int command; int tab; };
    const Case cases[] = {
        {"Build (F7)", WXK_F7, wxMOD_NONE, 0, COutputBar::TAB_BUILD},
        {"Compile (Ctrl+F7)", WXK_F7, wxMOD_CONTROL, 0, COutputBar::TAB_BUILD},
        {"Rebuild All", 0, 0, ID_BUILD_REBUILD_ALL, COutputBar::TAB_BUILD},
        {"Go (F5)", WXK_F5, wxMOD_NONE, 0, COutputBar::TAB_DEBUG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HideOutputBehindAnotherTab();
        if (c.key != 0)
            Key(c.key, c.modifiers);
        else
            m_pFrame->RunCommand(c.command);
        // Go's run may still be starting when its key has been handled: wait for its end too.
        EXPECT_TRUE(WaitUntil([&] {
            return m_pFrame->GetMode() == 1 && OutputShown() && !m_pFrame->GetSession().IsRunActive();
        }, 5000));
        EXPECT_EQ(ActiveTab(), c.tab);
    }
}

TEST_F(OutputPaneShownTest, TypingAfterADoubleClickOnABuildErrorEditsTheErrorsLine)
{
    CProjectFile* entry = StartWithFile("broken.lua", "local a = 1\nlocal b = 2\nlocal c = = 3\nprint(a)\n");
    ASSERT_NE(entry, nullptr);
    // The file in front already, as after Compile: the jump only moves its caret.
    CLuaView* view = wxGetApp().ShowFileLine(entry, 1);
    ASSERT_NE(view, nullptr);
    PumpEvents(100);
    Key(WXK_F7, wxMOD_CONTROL);
    CScintillaView* build = m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD);
    wxStyledTextCtrl* pane = build->GetEditor().GetControl();
    int line = -1;
    ASSERT_TRUE(WaitUntil([&] {
        build = m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD);   // writes what is queued
        for (int i = 0; i < pane->GetLineCount(); ++i)
            if (pane->GetLine(i).utf8_string().find("broken.lua:3:") != std::string::npos)
                line = i;
        return line >= 0;
    }, 3000)) << build->GetEditor().GetBytes();

    const wxPoint at = pane->PointFromPosition(pane->PositionFromLine(line)) + wxPoint(6, 4);
    m_sim.MouseMove(pane->ClientToScreen(at));
    PumpEvents(30);
    m_sim.MouseDblClick();
    ASSERT_TRUE(WaitUntil([&] { return view->GetEditor().GetCaretLine() == 3; }, 3000));
    PumpEvents(200);
    EXPECT_EQ(wxWindow::FindFocus(), view->GetEditor().GetControl());
    m_sim.Text("zz");
    PumpEvents(100);
    EXPECT_EQ(view->GetEditor().GetBytes(), "local a = 1\nlocal b = 2\nzzlocal c = = 3\nprint(a)\n");
    EXPECT_EQ(pane->GetLine(line).utf8_string().find("zz"), std::string::npos) << "typed into the pane";
}

}  // namespace
