// The main frame as a user meets it: start-up, modes, menu bars, titles, keys, closing and
// the saved layout.
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"

#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "support/IdeFixture.h"

using Labels = std::vector<std::string>;

// Runs the IDE's main frame inside the test and compares its mode, menu labels, title and enabled
// commands with what each step should leave behind. A test must call Start before it touches
// m_pFrame, and those that need Build or Debug commands open a project next. Modes are reached in
// two ways: Notify fakes a debugger message with no program behind it, while a breakpoint set
// through RunCli followed by Go gives a real run that stops. Results that arrive through the event
// loop are awaited with WaitUntil or PumpEvents before they are checked.
class MainFrameTest : public CIdeTest {
protected:
    // Calls the window procedure directly, so the mode, menus and title can be checked as soon as
    // it returns, though no run is active.
    void Notify(unsigned message) { m_pFrame->WindowProc(message, 0, 0); }

    void PressKey(int key, int modifiers = wxMOD_NONE)
    {
        // Simulated keys go to whichever window has the keyboard, so the frame is raised, and the
        // raise processed, before the key is sent.
        m_pFrame->Raise();
        PumpEvents(20);
        wxUIActionSimulator keys;
        keys.Char(key, modifiers);
        PumpEvents(100);
    }

    // A build leaves this file behind, so its existence tells the tests whether a build took
    // place.
    std::string DebugChunk(const std::string& name) const { return m_dir.File("Output/" + name + ".debug"); }
};

TEST_F(MainFrameTest, StartsWithLua1InModeZero)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pFrame->GetMode(), 0);
    EXPECT_EQ(MenuLabels(), (Labels{"&File", "&Edit", "&View", "&Window", "&Help"}));
    EXPECT_EQ(Title(), "Corvel v1.0 Beta - [Lua1]");
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(ID_BUILD_BUILD));
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(ID_BUILD_GO));
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(ID_FILE_CLOSE_PROJECT));
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetStatusText(0), "Ready");
    // The list holds command ids, but IsBarVisible expects the window id that WxIdOf derives from
    // them.
    for (int pane : {ID_VIEW_WORKSPACE, ID_VIEW_OUTPUT, ID_VIEW_CALLSTACK, ID_VIEW_LOCALS, ID_VIEW_WATCHES})
        EXPECT_TRUE(m_pFrame->IsBarVisible(WxIdOf(pane))) << pane;
    SaveScreenshot("frame-start");
}

TEST_F(MainFrameTest, NotificationsSwitchMenusTitlesAndCommands)
{
    const std::string project = MakeProject("calc");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));
    EXPECT_EQ(MenuLabels(), (Labels{"&File", "&Edit", "&View", "&Project", "&Build", "&Window", "&Help"}));
    EXPECT_EQ(Title(), "calc - Corvel v1.0 Beta - [Lua1]");

    // The steps share one frame and run in order, each starting from the mode the previous one
    // left: 1 to 2, to 3, and back to 1.
    struct Step {
        unsigned message;
        int mode;
        const char* menu;
        const char* title;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    const Step steps[] = {
        {WM_DEBUG_RUNNING, 2, "&Debug", "calc - Corvel v1.0 Beta [run]  - [Lua1]", {ID_DEBUG_BREAK, ID_DEBUG_STOP},
         {ID_DEBUG_GO, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_OUT, ID_DEBUG_RUN_TO_CURSOR}},
        {WM_DEBUG_PAUSED, 3, "&Debug", "calc - Corvel v1.0 Beta [break]  - [Lua1]",
         {ID_DEBUG_GO, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_OUT, ID_DEBUG_RUN_TO_CURSOR},
         {ID_DEBUG_BREAK}},
        {WM_DEBUG_EXITED, 1, "&Build", "calc - Corvel v1.0 Beta - [Lua1]", {ID_BUILD_BUILD, ID_BUILD_GO},
         {ID_BUILD_STEP_INTO, ID_BUILD_RUN_TO_CURSOR}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        Notify(step.message);
        EXPECT_EQ(m_pFrame->GetMode(), step.mode);
        // Only the fifth label depends on the step: Debug in modes 2 and 3, Build in mode 1.
        EXPECT_EQ(MenuLabels(), (Labels{"&File", "&Edit", "&View", "&Project", step.menu, "&Window", "&Help"}));
        EXPECT_EQ(Title(), step.title);
        for (int command : step.enabled)
            EXPECT_TRUE(m_pFrame->IsCommandEnabled(command)) << command;
        for (int command : step.disabled)
            EXPECT_FALSE(m_pFrame->IsCommandEnabled(command)) << command;
    }
}

TEST_F(MainFrameTest, MenuBarFollowsTheDocumentWindows)
{
    const std::string project = MakeProject("calc");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));
    // Lua1 is the only document window, so closing it takes Edit and Window off the bar: seven
    // menus become five. The new document below brings them back.
    m_pFrame->RunCommand(ID_FILE_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return MenuLabels().size() == 5; }));
    EXPECT_EQ(MenuLabels(), (Labels{"&File", "&View", "&Project", "&Build", "&Help"}));
    EXPECT_EQ(Title(), "calc - Corvel v1.0 Beta");
    m_pFrame->RunCommand(ID_FILE_NEW);
    ASSERT_TRUE(WaitUntil([&] { return MenuLabels().size() == 7; }));
    EXPECT_EQ(MenuLabels(), (Labels{"&File", "&Edit", "&View", "&Project", "&Build", "&Window", "&Help"}));
}

TEST_F(MainFrameTest, KeysFollowTheModeTable)
{
    const std::string project = MakeProject("keys");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));

    Notify(WM_DEBUG_RUNNING);   // table 130 binds neither F7 nor F5
    PressKey(WXK_F7);
    PressKey(WXK_F5);
    // This has to be checked before the F7 further down, which creates the very same file;
    // afterwards its absence could no longer show that the key was ignored.
    EXPECT_FALSE(std::filesystem::exists(DebugChunk("keys")));
    EXPECT_FALSE(m_pFrame->GetDebugger().IsRunActive());

    Notify(WM_DEBUG_EXITED);    // table 129: F7 builds
    PressKey(WXK_F7);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(DebugChunk("keys")); }));
    EXPECT_FALSE(m_pFrame->GetDebugger().IsRunActive());
}

TEST_F(MainFrameTest, CloseWhilePausedWithCancelKeepsTheRun)
{
    const std::string project = MakeProject("pause");
    ASSERT_EQ(RunCli({"break", project, m_dir.File("HelloWorld.lua"), "3"}), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));
    m_pFrame->RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == 3; }));
    EXPECT_EQ(Title(), "pause - Corvel v1.0 Beta [break]  - [HelloWorld.lua]");
    {
        // The block limits the Cancel answer to this one close. Cancel makes Close return false,
        // and the frame and its run live on.
        CMessageBoxAnswers answers(wxCANCEL);
        EXPECT_FALSE(m_pFrame->Close());
        ASSERT_EQ(answers.Texts(), Labels{"This command will stop debugger"});
    }
    // Gives a stop that was wrongly requested time to show up before the mode and the run are
    // checked.
    PumpEvents(50);
    EXPECT_EQ(m_pFrame->GetMode(), 3);
    EXPECT_TRUE(m_pFrame->GetDebugger().IsRunActive());

    // Opening a project during the run brings the Build menu back; its Go starts no second run.
    ASSERT_TRUE(OpenProject(project));
    EXPECT_EQ(MenuLabels(), (Labels{"&File", "&Edit", "&View", "&Project", "&Build", "&Window", "&Help"}));
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(ID_BUILD_GO));
    m_pFrame->RunCommand(ID_DEBUG_STOP);
    // Opening the project already put the mode back to 1, so the mode alone would satisfy the wait
    // at once; the end of the run is what is really awaited.
    EXPECT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == 1 && !m_pFrame->GetDebugger().IsRunActive(); }));
}

TEST_F(MainFrameTest, HiddenOutputPaneStaysHiddenAfterARestart)
{
    ASSERT_TRUE(Start());
    const int output = WxIdOf(ID_VIEW_OUTPUT);
    // The command toggles the pane, which is visible after a first start, so running it once hides
    // it.
    m_pFrame->RunCommand(ID_VIEW_OUTPUT);
    EXPECT_FALSE(m_pFrame->IsBarVisible(output));
    ASSERT_TRUE(Close());
    ASSERT_TRUE(Start());
    EXPECT_FALSE(m_pFrame->IsBarVisible(output));
    // A second pane is checked so that a restart that hides everything cannot pass.
    EXPECT_TRUE(m_pFrame->IsBarVisible(WxIdOf(ID_VIEW_WORKSPACE)));
}

TEST_F(MainFrameTest, TitleIsCutAtItsBuffer)
{
    ASSERT_TRUE(Start());
    const wxString name(wxString('x', 600));
    m_pFrame->UpdateTitle(&name);
    // Uncut, the title would have 20 characters before the name, 600 of name and a closing
    // bracket, 621 in all. At 515 there is room for at most 495 characters of the name.
    EXPECT_EQ(m_pFrame->GetTitle().length(), 515u);
    EXPECT_TRUE(m_pFrame->GetTitle().StartsWith("Corvel v1.0 Beta - [xxx"));
}

TEST_F(MainFrameTest, CommandLineOpensAFileOrEndsTheStart)
{
    const std::string file = m_dir.File("given.lua");
    WriteFileBytes(file, "print(1)\n");
    ASSERT_TRUE(Start({wxString::FromUTF8(file)}));
    EXPECT_EQ(Title(), "Corvel v1.0 Beta - [given.lua]");
    ASSERT_TRUE(Close());

    CMessageBoxAnswers answers;
    // A null frame means that the start ended without a window; the one message box must name the
    // file.
    EXPECT_EQ(wxGetApp().StartForTest({wxString::FromUTF8(m_dir.File("missing.lua"))}), nullptr);
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_NE(answers.Texts()[0].find("missing.lua"), std::string::npos);
}

// The print switches print the file with no window and end the start: the pages go to the
// system's print command as PostScript, the printer and title as arguments of their own.
TEST_F(MainFrameTest, CommandLinePrintSwitchesPrintTheFileAndEnd)
{
    const std::string file = m_dir.File("given.lua");
    WriteFileBytes(file, "print(\"hello printer\")\n");
    const std::string bin = m_dir.File("bin");
    std::filesystem::create_directory(bin);
    // The stand-in print command keeps its arguments and the file it was given; it fails for
    // the printer "Missing" as lp does.
    WriteFileBytes(bin + "/lp", "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                "for last; do :; done\n"
                                "cp \"$last\" \"$(dirname \"$0\")/job.ps\"\n"
                                "[ \"$2\" = Missing ] && { echo 'lp: The printer or class does not exist.' >&2; exit 1; }\n"
                                "exit 0\n");
    // The script must be executable to be run as a command.
    std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    const std::string spool = m_dir.File("spool");
    std::filesystem::create_directory(spool);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string oldTmpdir = tmpdir != nullptr ? tmpdir : "";
    // Temporary files go to an empty directory of the test's own, so any leftover copy can be
    // noticed at the end.
    setenv("TMPDIR", spool.c_str(), 1);
    // The script writes one argument per line, so "-d\nOffice Jet\n" proves that a printer name
    // with a blank stayed a single argument. The driver and port given after /pt must not appear
    // among the expected ones.
    struct Case {
        std::vector<wxString> args;
        std::string expectedArgs;   // before the file's path
        int status;
        const char* message;        // part of the box's text, "" for none
    } cases[] = {
        {{"-p", wxString::FromUTF8(file)}, "-t\ngiven.lua\n--\n", 0, ""},
        {{"/pt", wxString::FromUTF8(file), "Office Jet", "driver", "port"}, "-d\nOffice Jet\n-t\ngiven.lua\n--\n", 0, ""},
        {{"-pt", wxString::FromUTF8(file), "Missing"}, "-d\nMissing\n-t\ngiven.lua\n--\n", 1,
         "lp: The printer or class does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // Removes the previous case's record, so a case that never reaches lp cannot pass on old
        // arguments.
        std::filesystem::remove(bin + "/args");
        CMessageBoxAnswers answers;
        EXPECT_EQ(wxGetApp().StartForTest(c.args), nullptr);
        EXPECT_EQ(wxGetApp().GetEndStatus(), c.status);
        const std::string args = ReadFileBytes(bin + "/args");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the spooled file's path that follows differs from run to run.
        EXPECT_EQ(args.rfind(c.expectedArgs, 0), 0u) << args;
        const std::string job = ReadFileBytes(bin + "/job.ps");
        EXPECT_EQ(job.rfind("%!PS-Adobe", 0), 0u);
        EXPECT_NE(job.find("(\"hello printer\")"), std::string::npos);
        EXPECT_NE(job.find("showpage"), std::string::npos);
        if (*c.message == '\0') {
            EXPECT_TRUE(answers.Texts().empty());
        } else {
            ASSERT_EQ(answers.Texts().size(), 1u);
            EXPECT_EQ(answers.Texts()[0], "Cannot print file " + file + ".\n" + c.message);
        }
    }
    setenv("PATH", path.c_str(), 1);
    // An empty saved value stands for a variable that was not set, so it is removed instead of
    // being set to an empty string.
    if (oldTmpdir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmpdir.c_str(), 1);
    // The spooled copies are gone once their jobs are queued.
    EXPECT_TRUE(std::filesystem::is_empty(spool));
}

TEST_F(MainFrameTest, RecentFilesKeepFourEntriesInTheFileMenu)
{
    ASSERT_TRUE(Start());
    for (int i = 1; i <= 5; ++i) {
        const std::string file = m_dir.File("f" + std::to_string(i) + ".lua");
        WriteFileBytes(file, "x = 1\n");
        // The silent flag keeps the document manager from asking for a file, since the path is
        // given.
        ASSERT_NE(m_pFrame->GetDocumentManager()->CreateDocument(wxString::FromUTF8(file), wxDOC_SILENT), nullptr);
    }
    PumpEvents(50);
    EXPECT_EQ(m_pFrame->GetDocumentManager()->GetFileHistory()->GetCount(), 4u);
    wxMenu* file = m_pFrame->GetMenuBar()->GetMenu(0);
    ASSERT_NE(file->FindItem(wxID_FILE1), nullptr);
    // The newest file comes first: after f1 to f5 the first entry is f5 and f1 has dropped out.
    EXPECT_TRUE(file->FindItem(wxID_FILE1)->GetItemLabelText().EndsWith("f5.lua"));
    EXPECT_NE(file->FindItem(wxID_FILE4), nullptr);
    EXPECT_EQ(file->FindItem(wxID_FILE5), nullptr);
}

TEST_F(MainFrameTest, ClosingWithARunStillActiveInModeOneStopsItFirst)
{
    const std::string project = MakeProject("late");
    ASSERT_EQ(RunCli({"break", project, m_dir.File("HelloWorld.lua"), "3"}), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));
    m_pFrame->RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == 3; }));
    ASSERT_TRUE(OpenProject(project));   // mode 1 while the worker waits at its stop
    // With OK the close goes ahead, unlike the Cancel case. Mode 1 alone does not reveal the
    // waiting run, yet the question must still come first.
    CMessageBoxAnswers answers(wxOK);
    EXPECT_TRUE(Close());
    EXPECT_EQ(answers.Texts().front(), "This command will stop debugger");
}

TEST_F(MainFrameTest, EditKeysActOnTheFocusedPaneNotOnTheDocument)
{
    const std::string project = MakeProject("edit");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(project));
    m_pFrame->RunCommand(ID_BUILD_BUILD);
    // Build output is queued, so it is written out now; otherwise the length check could find an
    // empty pane.
    m_pFrame->GetOutputBar()->FlushPending();
    wxStyledTextCtrl* output = m_pFrame->GetOutputBar()->GetTabView(0)->GetEditor().GetControl();
    ASSERT_GT(output->GetLength(), 0);
    m_pFrame->Raise();
    PumpEvents(50);
    wxUIActionSimulator input;
    input.MouseMove(output->ClientToScreen(wxPoint(20, 8)));
    input.MouseClick();
    PumpEvents(100);
    // Without the focus in the pane, Ctrl+A would say nothing about where edit keys go, so the
    // test stops here.
    ASSERT_EQ(wxWindow::FindFocus(), output);
    input.Char('a', wxMOD_CONTROL);
    PumpEvents(100);
    EXPECT_EQ(output->GetSelectionEnd() - output->GetSelectionStart(), output->GetLength());
    EXPECT_FALSE(GetActiveLuaView()->GetEditor().HasSelection());
}

// Idle turns come by the thousand while a program runs or steps: with no recent files the File
// menu's placeholder is left alone, not destroyed and inserted again at each of them.
TEST_F(MainFrameTest, IdleTurnsLeaveTheRecentFilesMenuAlone)
{
    ASSERT_TRUE(Start());
    PumpEvents(100);
    wxMenuItem* placeholder = m_pFrame->GetMenuBar()->FindItem(wxID_FILE1);
    ASSERT_NE(placeholder, nullptr);
    // The help text marks this very item. Comparing pointers would not do, as a new item might get
    // the address of a destroyed one.
    placeholder->SetHelp("still the same item");
    for (int turn = 0; turn < 5; ++turn) {
        // The idle events are sent by hand, so the handler surely runs five times.
        wxIdleEvent idle;
        m_pFrame->ProcessWindowEvent(idle);
    }
    PumpEvents(100);
    wxMenuItem* after = m_pFrame->GetMenuBar()->FindItem(wxID_FILE1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetHelp(), "still the same item");
}
