// What the start leaves until just after the first paint: the Output pane's Debug and Find in
// Files tabs get their panes then, or at their first use when the pane was never painted (a
// layout that hid it). Either way the user meets working tabs: after a restart with the pane
// hidden, the tab row's switch shows a made tab, F5 brings the pane back with the program's
// question in the Debug tab and its input field taking the typed answer, and Find in Files by
// its keys fills its tab. The Project and Build menus, made when a project first opens, come by
// keys with their prompts. Run with and without a window manager.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/AppTexts.h"
#include "app/CFindInFiles.h"
#include "app/CFindInFilesDlg.h"
#include "app/COutputBar.h"
#include "app/CProgramInputBox.h"
#include "app/CScintillaView.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

namespace {

const char* const kExited = "The program has exited...\n";

class DeferredStartTest : public CIdeTest {
protected:
    // The page of an Output tab holds its pane once the tab has been made.
    bool TabMade(int tab)
    {
        auto* notebook = dynamic_cast<wxNotebook*>(m_pFrame->GetOutputBar()->GetTabParent());
        return notebook != nullptr && !notebook->GetPage(static_cast<size_t>(tab))->GetChildren().empty();
    }

    std::string TabText(int tab) { return m_pFrame->GetOutputBar()->GetTabView(tab)->GetEditor().GetBytes(); }

    bool OutputShown() { return m_pFrame->IsBarVisible(m_pFrame->GetOutputBar()->GetId()); }

    // The keyboard in the document in front, as after a click into it (there may be no window
    // manager to give the frame the focus).
    void ClickIntoEditor()
    {
        m_pFrame->Raise();
        PumpEvents(50);
        CLuaView* view = GetActiveLuaView();
        ASSERT_NE(view, nullptr);
        wxStyledTextCtrl* control = view->GetEditor().GetControl();
        m_sim.MouseMove(control->ClientToScreen(wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2)));
        PumpEvents(60);
        m_sim.MouseClick();
        PumpEvents(150);
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(150);
    }

    wxUIActionSimulator m_sim;
};

TEST_F(DeferredStartTest, TheHiddenOutputTabsAreMadeJustAfterTheFirstPaint)
{
    m_pFrame = wxGetApp().StartForTest({});
    ASSERT_NE(m_pFrame, nullptr);
    auto* notebook = dynamic_cast<wxNotebook*>(m_pFrame->GetOutputBar()->GetTabParent());
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetPageText(1), "Debug");
    EXPECT_EQ(notebook->GetPageText(2), "Find in Files");
    EXPECT_EQ(notebook->GetSelection(), COutputBar::TAB_BUILD);
    EXPECT_TRUE(TabMade(COutputBar::TAB_BUILD));
    EXPECT_FALSE(TabMade(COutputBar::TAB_DEBUG)) << "made before the first paint";
    EXPECT_FALSE(TabMade(COutputBar::TAB_FIND)) << "made before the first paint";

    EXPECT_TRUE(WaitUntil([&] { return TabMade(COutputBar::TAB_DEBUG) && TabMade(COutputBar::TAB_FIND); }, 3000));
    EXPECT_EQ(notebook->GetSelection(), COutputBar::TAB_BUILD) << "the tab in front stays";
    CProgramInputBox* input = m_pFrame->GetOutputBar()->GetInputBox();
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->IsEnabled()) << "no run yet";
    // The panes keep the ids of their tabs' order.
    const int build = m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD)->GetEditorId();
    EXPECT_EQ(m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditorId(), build + 1);
    EXPECT_EQ(m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_FIND)->GetEditorId(), build + 2);
    SaveScreenshot("deferred-start-painted");
}

// The pane is hidden at the restart, so nothing of it is painted and its tabs wait for their use.
TEST_F(DeferredStartTest, F5AndFindInFilesByKeysRightAfterARestartWithTheOutputPaneHidden)
{
    CProjectFile* entry = StartWithProjectFile("later", "main.lua",
                                               "loadlib(\"stdlib.dll\")\nio.write(\"name? \")\n"
                                               "local name = io.read(\"*l\")\nprint(\"hello \" .. name)\n");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(wxGetApp().ShowFileLine(entry, 1), nullptr);
    m_pFrame->RunCommand(ID_FILE_SAVE_PROJECT);
    m_pFrame->RunCommand(ID_VIEW_OUTPUT);
    PumpEvents(50);
    ASSERT_FALSE(OutputShown());
    ASSERT_TRUE(Close());

    // No arguments: the last project comes back, with main.lua in front.
    m_pFrame = wxGetApp().StartForTest({});
    ASSERT_NE(m_pFrame, nullptr);
    ClickIntoEditor();
    ASSERT_FALSE(OutputShown());
    EXPECT_FALSE(TabMade(COutputBar::TAB_DEBUG)) << "a hidden pane's tabs wait for their use";
    EXPECT_FALSE(TabMade(COutputBar::TAB_FIND));

    // The tab row's own switch (a click, its arrow keys) makes a tab before it shows: here
    // before the pane shown again has had its first paint.
    m_pFrame->RunCommand(ID_VIEW_OUTPUT);
    ASSERT_TRUE(OutputShown());
    auto* notebook = dynamic_cast<wxNotebook*>(m_pFrame->GetOutputBar()->GetTabParent());
    ASSERT_NE(notebook, nullptr);
    notebook->SetSelection(COutputBar::TAB_FIND);
    EXPECT_TRUE(TabMade(COutputBar::TAB_FIND));
    EXPECT_FALSE(TabMade(COutputBar::TAB_DEBUG));
    notebook->SetSelection(COutputBar::TAB_BUILD);
    m_pFrame->RunCommand(ID_VIEW_OUTPUT);
    ASSERT_FALSE(OutputShown());
    PumpEvents(50);

    // F5: the program asks, the answer is typed into the field under the Debug tab.
    m_sim.Char(WXK_F5);
    ASSERT_TRUE(WaitUntil([&] { return TabMade(COutputBar::TAB_DEBUG) && TabText(COutputBar::TAB_DEBUG) == "name? "; },
                          20000));
    EXPECT_TRUE(OutputShown());
    EXPECT_EQ(m_pFrame->GetOutputBar()->GetActiveIndex(), COutputBar::TAB_DEBUG);
    CProgramInputBox* box = m_pFrame->GetOutputBar()->GetInputBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsEnabled());
    SaveScreenshot("deferred-start-debug-tab");
    ClickAt(m_sim, box, wxPoint(box->GetClientSize().x / 2, box->GetClientSize().y / 2));
    TypeKeys(m_sim, "World\n");
    EXPECT_TRUE(WaitUntil([&] {
        return m_pFrame->GetMode() == UIMODE_PROJECT && !m_pFrame->GetSession().IsRunActive() &&
               TabText(COutputBar::TAB_DEBUG) == std::string("name? World\nhello World\n") + kExited;
    }, 20000)) << TabText(COutputBar::TAB_DEBUG);
    EXPECT_FALSE(box->IsEnabled());

    // Find in Files (Ctrl+Shift+F, the word typed, Enter): the tab gets the hits and comes in front.
    ClickIntoEditor();
    bool typed = false;
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
        auto* find = dynamic_cast<CFindInFilesDlg*>(&dialog);
        if (find == nullptr)
            return false;
        dialog.CallAfter([this, find, &typed] {
            find->Raise();
            PumpEvents(50);
            find->FindWindow(XRCID("IDC_FIND_WHAT"))->SetFocus();
            TypeKeys(m_sim, "hello");
            m_sim.Char(WXK_RETURN);
            typed = true;
            if (!WaitUntil([find] { return !find->IsModal(); }, 5000)) {
                ADD_FAILURE() << "the dialog stayed open";
                find->EndModal(wxID_CANCEL);
            }
        });
        return false;   // the real dialog runs; the typing happens inside it
    });
    m_sim.Char('F', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(WaitUntil([&] { return typed; }, 10000)) << "Ctrl+Shift+F opened no dialog";
    SetModalDialogHook(previous);
    EXPECT_TRUE(WaitUntil([&] { return !m_pFrame->GetFindInFiles()->IsRunning() &&
                                       TabText(COutputBar::TAB_FIND).find("main.lua(4): ") != std::string::npos; },
                          10000))
        << TabText(COutputBar::TAB_FIND);
    EXPECT_EQ(m_pFrame->GetOutputBar()->GetActiveIndex(), COutputBar::TAB_FIND);
}

// A start without a project shows no Project or Build menu, and makes neither; opening a project
// by keys brings both, in place, with every item's prompt, and they answer their keys.
TEST_F(DeferredStartTest, TheProjectMenusMadeWhenAProjectFirstOpensAnswerTheirKeys)
{
    const std::string project = MakeProject("menus");
    m_pFrame = wxGetApp().StartForTest({});
    ASSERT_NE(m_pFrame, nullptr);
    EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"&File", "&Edit", "&View", "&Window", "&Help"}));

    ClickIntoEditor();
    FileDialogHook previous = SetFileDialogHook([project](const CFileDialogRequest&, wxArrayString& paths) {
        paths.push_back(wxString::FromUTF8(project));
        return true;
    });
    Key('f', wxMOD_ALT);
    Key('p');   // Open Project... comes before Print...
    Key(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == UIMODE_PROJECT; }, 5000));
    SetFileDialogHook(previous);
    ASSERT_EQ(MenuLabels(),
              (std::vector<std::string>{"&File", "&Edit", "&View", "&Project", "&Build", "&Window", "&Help"}));

    wxMenuBar* bar = m_pFrame->GetMenuBar();
    for (const char* title : {"&Project", "&Build"}) {
        wxMenu* menu = bar->GetMenu(static_cast<size_t>(bar->FindMenu(title)));
        ASSERT_NE(menu, nullptr) << title;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            const CommandInfo* command = item->IsSeparator() ? nullptr : FindCommandByWxId(item->GetId());
            if (command != nullptr) {
                EXPECT_EQ(item->GetHelp(), wxString(command->prompt).BeforeFirst('\n')) << title << " " << command->name;
            }
        }
    }

    // Build > Break on Errors (Alt+B, N), off and on again.
    ASSERT_TRUE(m_pFrame->GetSession().GetBreakOnErrors());
    ClickIntoEditor();
    Key('b', wxMOD_ALT);
    Key('n');
    EXPECT_TRUE(WaitUntil([&] { return !m_pFrame->GetSession().GetBreakOnErrors(); }, 3000)) << "Alt+B, N did nothing";
    ClickIntoEditor();
    Key('b', wxMOD_ALT);
    Key('n');
    EXPECT_TRUE(WaitUntil([&] { return m_pFrame->GetSession().GetBreakOnErrors(); }, 3000));
    SaveScreenshot("deferred-start-project-menus");
}

// The start lays the panes out under the documents' menu bar; a restart into a project whose
// session kept no document is shown with the bar without them, before any idle turn.
TEST_F(DeferredStartTest, ARestartIntoAProjectWithoutDocumentsShowsTheBarWithoutThem)
{
    ASSERT_NE(StartWithProjectFile("bare", "main.lua", "print(1)\n"), nullptr);
    ASSERT_TRUE(wxDocManager::GetDocumentManager()->CloseDocuments(true));
    PumpEvents(50);
    m_pFrame->RunCommand(ID_FILE_SAVE_PROJECT);
    ASSERT_TRUE(Close());

    m_pFrame = wxGetApp().StartForTest({});
    ASSERT_NE(m_pFrame, nullptr);
    ASSERT_EQ(m_pFrame->GetMode(), UIMODE_PROJECT);
    EXPECT_TRUE(wxDocManager::GetDocumentManager()->GetDocumentsVector().empty());
    EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"&File", "&View", "&Project", "&Build", "&Help"}));
    EXPECT_EQ(m_pFrame->GetClientSize(), m_pFrame->GetLaidOutClientSize()) << "the panes were laid out for another bar";
    PumpEvents(100);
    EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"&File", "&View", "&Project", "&Build", "&Help"}));
    SaveScreenshot("deferred-start-no-documents");
}

} // namespace
