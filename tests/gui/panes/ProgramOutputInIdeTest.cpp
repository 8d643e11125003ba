// What a debug run's program writes and does reaches the IDE whole: NUL bytes in the Debug tab,
// an error value that is not a string named there, and a plug-in's chdir undone before the
// next run. Each run is started with F5, as a user starts it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "panes/IdeSession.h"

namespace {

using namespace std::string_literals;

const std::string kExited = "The program has exited...\n";

std::string DebugTab(CMainFrame& frame)
{
    return frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
}

// F5 with the keyboard in the Debug tab (there is no window manager to give the frame the
// focus), then the Debug tab once the run has ended and its text is shown. The tab is emptied
// first: the last run's text must not pass for this run's end before the key has been handled.
std::string GoToEnd(CIdeSession& ide)
{
    CMainFrame& frame = *ide.Frame();
    frame.Raise();
    PumpEvents(50);
    wxStyledTextCtrl* pane = frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetControl();
    wxUIActionSimulator sim;
    sim.MouseMove(pane->ClientToScreen(wxPoint(pane->GetClientSize().x / 2, pane->GetClientSize().y / 2)));
    PumpEvents(60);
    sim.MouseClick();
    PumpEvents(150);
    frame.GetOutputBar()->ClearTab(COutputBar::TAB_DEBUG);
    sim.Char(WXK_F5);
    bool resumed = false;
    const bool ended = WaitUntil([&] {
        // Go on once from a stop at an error, as the run would end without it.
        if (!resumed && frame.GetMode() == UIMODE_BREAK && frame.GetSession().StoppedAtError()) {
            resumed = true;
            sim.Char(WXK_F5);
        }
        const std::string text = DebugTab(frame);
        return frame.GetMode() == UIMODE_PROJECT && text.size() >= kExited.size() &&
               text.compare(text.size() - kExited.size(), kExited.size(), kExited) == 0;
    }, 20000);
    EXPECT_TRUE(ended) << DebugTab(frame);
    return DebugTab(frame);
}

} // namespace

TEST(ProgramOutputInIde, NulBytesReachTheDebugTabAndAnErrorThatIsNotAStringIsNamed)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    ASSERT_TRUE(ide.NewProject());
    ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\n"
                            "_ALERT(\"a\\0b\")\n"
                            "print(\"c\\0\", \"d\")\n"
                            "io.write(\"\\0e\\0\\n\")\n"
                            "error({})\n");
    const std::string text = GoToEnd(ide);
    EXPECT_EQ(text.rfind("a\0b\nc\0\td\n\0e\0\n"s
                         "Stopped at an error: (error object is not a string)\n"
                         "(error object is not a string)\n"
                         "stack traceback:\n"
                         "   1-  [C]: in function `error'\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(ide.Frame()->GetDebugger().GetExitStatus(), 1);
    SaveScreenshot("program-output-nul");
}

TEST(ProgramOutputInIde, EachRunStartsInTheIdesDirectoryWhereverAPluginWent)
{
    const std::string start = std::filesystem::current_path().string();
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    ASSERT_TRUE(ide.NewProject());
    const std::string elsewhere = ide.Dir().File("elsewhere");
    std::filesystem::create_directory(elsewhere);
    ide.AddFile("main.lua", "loadlib([[" CORVEL_BIN_DIR "/test-plugins/test_chdir.so]])\n"
                            "_ALERT(cwd())\n"
                            "chdir([[" + elsewhere + "]])\n"
                            "_ALERT(cwd())\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(GoToEnd(ide), start + "\n" + elsewhere + "\n" + kExited);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::current_path().string() == start; }, 5000))
            << std::filesystem::current_path();
    }
    std::filesystem::current_path(start);
}
