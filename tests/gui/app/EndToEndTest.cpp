// The whole IDE as a user drives it, with real key presses and mouse clicks: a new Hello World
// project, editing, a build, a breakpoint, a debug run with every step command, a watch, a
// value tip, Stop, Execute, a build error and its jump, and the close with the project's
// question. A screenshot is saved at each stage (build/screenshots/e2e-*.png).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/CCallStackBar.h"
#include "app/COutputBar.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "app/CScintillaView.h"
#include "app/CWorkspaceBar.h"
#include "editor/CommandIds.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CNewProjectDlg.h"
#include "editor/CTreeViewFiles.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

namespace {

const char* const kProgram =
    "loadlib(\"stdlib.dll\")\n"
    "function square(n)\n"
    "local r = n * n\n"
    "return r\n"
    "end\n"
    "local x = 3\n"
    "local y = square(x)\n"
    "y = square(y)\n"
    "print(\"Hello world\", y)\n";

class EndToEndTest : public CIdeTest {
protected:
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }
    // Typed key by key on the US layout of the X server: capitals and the shifted symbols
    // with Shift, a line feed as Return.
    void Type(const char* text) { TypeKeys(m_sim, text, 150); }
    // The main window gets the X input focus back (there is no window manager to give it),
    // and a click into the editor's text, right of the first line, puts the keyboard there.
    void FocusEditor()
    {
        m_pFrame->Raise();
        PumpEvents(50);
        wxStyledTextCtrl* control = Editor().GetControl();
        Click(control, wxPoint(control->GetClientSize().x - 30, 8));
    }
    void Click(wxWindow* window, const wxPoint& client, bool twice = false) { ClickAt(m_sim, window, client, twice); }
    // The caret on a 1-based line of the active editor, by keys.
    void CaretToLine(int line)
    {
        FocusEditor();
        Key(WXK_HOME, wxMOD_CONTROL);
        for (int i = 1; i < line; ++i)
            Key(WXK_DOWN);
    }
    bool WaitForMode(int mode) { return WaitUntil([&] { return m_pFrame->GetMode() == mode; }, 15000); }

    CLuaEditor& Editor() { return GetActiveLuaView()->GetEditor(); }
    std::string TabText(int tab)
    {
        m_pFrame->GetOutputBar()->FlushPending();
        return m_pFrame->GetOutputBar()->GetTabView(tab)->GetEditor().GetBytes();
    }
    std::vector<std::string> Column(wxListCtrl* list, int column)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column).utf8_string());
        return texts;
    }

    void NewHelloWorldProject();
    void OpenFromTree(const std::string& fileName);
    void TypeWatch(const char* expression);
    void DoubleClickOutputLine(int tab, const std::string& containing);

    wxUIActionSimulator m_sim;
};

// File > New Project by keys; the dialog is filled by typing and a click on the type row.
void EndToEndTest::NewHelloWorldProject()
{
    const std::string location = m_dir.Path();
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
        auto* newProject = dynamic_cast<CNewProjectDlg*>(&dialog);
        if (newProject == nullptr)
            return false;
        dialog.CallAfter([this, newProject, location] {
            SaveScreenshot("e2e-01-new-project-dialog");
            newProject->Raise();
            auto* name = dynamic_cast<wxTextCtrl*>(newProject->FindWindow(CNewProjectDlg::IDC_NAME));
            auto* where = dynamic_cast<wxTextCtrl*>(newProject->FindWindow(CNewProjectDlg::IDC_LOCATION));
            name->SetFocus();
            Type("hello");
            where->SetFocus();
            where->SelectAll();
            Type(location.c_str());
            wxRect row;
            newProject->m_list->GetItemRect(PROJECT_TYPE_HELLO_WORLD, row);
            Click(newProject->m_list, row.GetPosition() + wxPoint(10, row.height / 2));
            SaveScreenshot("e2e-02-new-project-filled");
            Click(newProject->FindWindow(wxID_OK), wxPoint(10, 8));
        });
        return false;   // the real dialog runs; the typing above happens inside it
    });
    m_pFrame->Raise();
    Editor().GrabFocus();
    Key('F', wxMOD_ALT);
    for (int i = 0; i < 5; ++i)   // New, Open, Close, Save, Save As, then New Project
        Key(WXK_DOWN);
    Key(WXK_RETURN);
    WaitUntil([&] { return m_pFrame->GetMode() == 1; });
    SetModalDialogHook(previous);
}

void EndToEndTest::OpenFromTree(const std::string& fileName)
{
    CTreeViewFiles* tree = m_pFrame->GetWorkspaceBar()->GetTree();
    wxTreeItemId found;
    std::function<void(const wxTreeItemId&)> search = [&](const wxTreeItemId& item) {
        if (tree->GetItemText(item) == fileName)
            found = item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk() && !found.IsOk();
             child = tree->GetNextChild(item, cookie))
            search(child);
    };
    search(tree->GetRootItem());
    ASSERT_TRUE(found.IsOk()) << fileName << " is not in the tree";
    tree->EnsureVisible(found);
    PumpEvents(50);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(found, rect, true));
    Click(tree, rect.GetPosition() + wxPoint(4, rect.height / 2), true);
}

// A double-click on the new-watch row (always the last) edits it; the expression is typed.
void EndToEndTest::TypeWatch(const char* expression)
{
    CWatchList* list = m_pFrame->GetWatchesBar()->GetList();
    const long last = list->GetItemCount() - 1;
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(last, row));
    Click(list, row.GetPosition() + wxPoint(8, row.height / 2), true);
    ASSERT_TRUE(WaitUntil([&] { return list->GetEditControl() != nullptr; }, 3000));
    Type(expression);
    Key(WXK_RETURN);
}

void EndToEndTest::DoubleClickOutputLine(int tab, const std::string& containing)
{
    m_pFrame->GetOutputBar()->ActivateTab(tab);
    PumpEvents(50);
    CLuaEditor& output = m_pFrame->GetOutputBar()->GetTabView(tab)->GetEditor();
    wxStyledTextCtrl* control = output.GetControl();
    int line = -1;
    for (int i = 0; i < control->GetLineCount(); ++i)
        if (control->GetLine(i).utf8_string().find(containing) != std::string::npos)
            line = i;
    ASSERT_GE(line, 0) << "no line with " << containing;
    control->EnsureVisible(line);
    control->ScrollToLine(line);
    PumpEvents(50);
    const wxPoint at = control->PointFromPosition(control->PositionFromLine(line)) + wxPoint(6, 4);
    Click(control, at, true);
}

} // namespace

TEST_F(EndToEndTest, AUserBuildsDebugsAndClosesAProject)
{
    // Execute's terminal: a stand-in that records how it was started.
    const std::string terminal = m_dir.File("x-terminal-emulator");
    const std::string started = m_dir.File("terminal-args");
    WriteFileBytes(terminal, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + started + "'\n");
    chmod(terminal.c_str(), 0755);
    setenv("PATH", (m_dir.Path() + ":" + std::getenv("PATH")).c_str(), 1);

    ASSERT_TRUE(Start());
    m_pFrame->SetSize(1200, 900);
    PumpEvents(100);
    SaveScreenshot("e2e-00-start");

    NewHelloWorldProject();
    ASSERT_EQ(m_pFrame->GetMode(), 1);
    const std::string project = m_dir.File("hello.lpr");
    const std::string source = m_dir.File("HelloWorld.lua");
    EXPECT_EQ(ReadFileBytes(source).size(), 57u);
    ASSERT_NE(m_pFrame->GetProject().FindFile(source), nullptr);

    OpenFromTree("HelloWorld.lua");
    ASSERT_TRUE(WaitUntil([&] { return GetActiveLuaView() != nullptr && Title().find("[HelloWorld.lua]") != std::string::npos; }));
    FocusEditor();
    Key('A', wxMOD_CONTROL);
    Type(kProgram);
    Key('S', wxMOD_CONTROL);
    SaveScreenshot("e2e-03-edited");
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(source) == kProgram; })) << ReadFileBytes(source);

    Key(WXK_F7);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir.File("Output/hello.debug")); }));

    CaretToLine(7);
    Key(WXK_F9);
    CProjectFile* entry = m_pFrame->GetProject().FindFile(source);
    EXPECT_TRUE(entry->HasBreakpoint(7));
    EXPECT_TRUE(Editor().HasBreakpointMarker(7));

    Key(WXK_F5);
    ASSERT_TRUE(WaitForMode(3));
    EXPECT_EQ(Editor().GetCurrentMarkerLine(), 7);
    EXPECT_EQ(Title(), "hello - Corvel v1.0 Beta [break]  - [HelloWorld.lua]");
    EXPECT_EQ(m_pFrame->GetCallStackBar()->GetRowCount(), 1);
    EXPECT_EQ(Column(m_pFrame->GetLocalsBar()->GetList(), 0), (std::vector<std::string>{"x"}));
    TypeWatch("x * 2");
    EXPECT_EQ(m_pFrame->GetWatchesBar()->GetList()->GetExpressions(), std::vector<std::string>{"x * 2"});
    EXPECT_EQ(m_pFrame->GetWatchesBar()->GetList()->GetItemText(0, 1), "number : 6.000000");
    SaveScreenshot("e2e-04-paused-at-breakpoint");

    FocusEditor();
    Key(WXK_F10);   // Step Over
    ASSERT_TRUE(WaitForMode(3));
    EXPECT_EQ(Editor().GetCurrentMarkerLine(), 8);
    EXPECT_EQ(m_pFrame->GetWatchesBar()->GetList()->GetItemText(0, 1), "number : 6.000000");

    Key(WXK_F11);   // Step Into square
    ASSERT_TRUE(WaitForMode(3));
    EXPECT_EQ(Editor().GetCurrentMarkerLine(), 3);
    EXPECT_EQ(m_pFrame->GetCallStackBar()->GetRowCount(), 2);
    EXPECT_EQ(Column(m_pFrame->GetLocalsBar()->GetList(), 0), (std::vector<std::string>{"n"}));
    SaveScreenshot("e2e-05-stepped-into");

    CaretToLine(4);
    Key(WXK_F10, wxMOD_CONTROL);   // Run To Cursor
    ASSERT_TRUE(WaitForMode(3));
    EXPECT_EQ(Editor().GetCurrentMarkerLine(), 4);

    Key(WXK_F11, wxMOD_SHIFT);   // Step Out
    ASSERT_TRUE(WaitForMode(3));
    EXPECT_EQ(m_pFrame->GetCallStackBar()->GetRowCount(), 1);

    // The value tip: the mouse rests on the x of line 6.
    wxStyledTextCtrl* control = Editor().GetControl();
    const int xAt = control->PositionFromLine(5) + 6;
    m_sim.MouseMove(control->ClientToScreen(control->PointFromPosition(xAt) + wxPoint(2, 4)));
    EXPECT_TRUE(WaitUntil([&] { return Editor().IsCallTipShowing(); }, 3000));
    EXPECT_NE(Editor().GetCallTipText().find('3'), std::string::npos) << Editor().GetCallTipText();
    SaveScreenshot("e2e-06-value-tip");

    FocusEditor();
    Key(WXK_F5, wxMOD_SHIFT);   // Stop Debugging
    ASSERT_TRUE(WaitForMode(1));
    const std::string debugText = TabText(1);
    EXPECT_TRUE(debugText.size() >= 26 && debugText.compare(debugText.size() - 26, 26, "The program has exited...\n") == 0)
        << debugText;
    SaveScreenshot("e2e-07-stopped");

    Key(WXK_F5, wxMOD_CONTROL);   // Execute
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(started); }));
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(started).find("hello.debug") != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(started).rfind("-e\n", 0), 0u) << ReadFileBytes(started);

    // A build error, and the double-click on its message.
    FocusEditor();
    Key(WXK_END, wxMOD_CONTROL);
    Type("local = 1\n");
    Key(WXK_F7);
    ASSERT_TRUE(WaitUntil([&] { return TabText(0).find(":10:") != std::string::npos; })) << TabText(0);
    DoubleClickOutputLine(0, ":10:");
    EXPECT_TRUE(WaitUntil([&] { return Editor().GetCaretLine() == 10; })) << Editor().GetCaretLine();
    SaveScreenshot("e2e-08-build-error");

    // File > Exit: the project asks to be saved (its breakpoint changed) and is written.
    const std::string before = ReadFileBytes(project);
    CMessageBoxAnswers answers(wxYES);
    FocusEditor();
    Key('F', wxMOD_ALT);
    Key('X');
    ASSERT_TRUE(WaitUntil([&] { return wxGetApp().GetMainFrame() == nullptr; }, 5000));
    m_pFrame = nullptr;
    wxGetApp().ExitInstance();
    EXPECT_NE(std::find(answers.Texts().begin(), answers.Texts().end(),
                        "Your project has changed. Do you want to save it?"),
              answers.Texts().end());
    EXPECT_NE(ReadFileBytes(project), before);
}
