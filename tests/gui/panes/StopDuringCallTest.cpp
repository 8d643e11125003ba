// Stop Debugging and Restart in the IDE while the program sits in a C call: the window never
// waits for the run. A program reading its input ends at once (the stop ends the input the IDE
// gives it); one blocked anywhere else shows "Stopping..." and after a second the offer to end
// the IDE's run anyway, whose Yes goes back to the project at once while the next run waits for
// the old one to end. And the memory cap the IDE's settings give the program.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "app/CCorvelApp.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"

namespace {

const char* const kExited = "The program has exited...\n";

std::string DebugTab(CMainFrame& frame)
{
    return frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
}

std::string StatusText(CMainFrame& frame)
{
    return frame.GetStatusBar()->GetStatusText(0).utf8_string();
}

void PressKey(CMainFrame& frame, int key, int modifiers)
{
    frame.Raise();
    PumpEvents(20);
    wxUIActionSimulator keys;
    keys.Char(key, modifiers);
}

bool RunEnded(CMainFrame& frame)
{
    return frame.GetMode() == UIMODE_PROJECT && !frame.GetDebugger().IsRunActive();
}

// `text` as one word of the shell.
std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Starts a run whose second line sits in a child process for `seconds`, and waits until it is
// there; `afterCall` is the line after it.
bool GoIntoAChildProcess(CIdeSession& ide, int seconds, const std::string& afterCall)
{
    const std::string marker = ide.Dir().File("inside");
    ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\n"
                            "os.execute([[touch " + ShellWord(marker) + " && sleep " + std::to_string(seconds) + "]])\n" +
                            afterCall + "\n");
    ide.Frame()->RunCommand(ID_BUILD_GO);
    const bool inside = WaitUntil([&] { return std::filesystem::exists(marker); }, 20000);
    EXPECT_TRUE(inside) << DebugTab(*ide.Frame());
    return inside;
}

} // namespace

// By keys: Shift+F5 ends a read at once, and Ctrl+Shift+F5 starts the next run after it.
TEST(StopDuringCall, AProgramReadingItsInputEndsAtOnceAndRestartsAfresh)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    const std::string starts = ide.Dir().File("starts");
    ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\n"
                            "local f = io.open([[" + starts + "]], 'a') f:write('x') f:close()\n"
                            "print(\"reading\")\n"
                            "local line = io.read(\"*l\")\n"
                            "print(\"read\", line)\n");
    auto reading = [&] { return frame.GetMode() == UIMODE_RUN && DebugTab(frame) == "reading\n"; };

    frame.RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil(reading, 20000)) << DebugTab(frame);
    PressKey(frame, WXK_F5, wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(frame) && StatusText(frame) == "Ready"; }));
    EXPECT_EQ(DebugTab(frame), std::string("reading\n") + kExited);

    frame.RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil(reading, 20000)) << DebugTab(frame);
    PressKey(frame, WXK_F5, wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(starts) == "xxx" && reading(); }, 20000))
        << ReadFileBytes(starts) << DebugTab(frame);
    PressKey(frame, WXK_F5, wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(frame); }));
    EXPECT_TRUE(ide.Boxes().Texts().empty());
}

TEST(StopDuringCall, AProgramInAChildProcessOffersToEndTheRunAnyway)
{
    for (int answer : {wxYES, wxNO}) {
        SCOPED_TRACE(answer == wxYES ? "Yes" : "No");
        CIdeSession ide;
        ASSERT_NE(ide.Frame(), nullptr);
        CMainFrame& frame = *ide.Frame();
        ASSERT_TRUE(ide.NewProject());
        ide.Boxes().Queue(answer);
        ASSERT_TRUE(GoIntoAChildProcess(ide, 3, "print(\"after\")"));

        frame.RunCommand(ID_DEBUG_STOP);
        // Asked, not waited for.
        EXPECT_TRUE(frame.GetDebugger().IsRunActive());
        EXPECT_EQ(frame.GetMode(), UIMODE_RUN);
        EXPECT_EQ(StatusText(frame), DebugTexts::kStopping);
        ASSERT_TRUE(WaitUntil([&] { return !ide.Boxes().Texts().empty(); }));
        EXPECT_EQ(ide.Boxes().Texts(), std::vector<std::string>{DebugTexts::kEndRunAnyway});
        ASSERT_TRUE(frame.GetDebugger().IsRunActive());
        if (answer == wxYES) {
            // Back to the project at once; no second run over the old worker.
            EXPECT_EQ(frame.GetMode(), UIMODE_PROJECT);
            EXPECT_FALSE(frame.IsCommandEnabled(ID_BUILD_GO));
        } else {
            EXPECT_EQ(frame.GetMode(), UIMODE_RUN);
        }
        EXPECT_EQ(StatusText(frame), DebugTexts::kStopping);

        ASSERT_TRUE(WaitUntil([&] { return RunEnded(frame) && StatusText(frame) == "Ready"; }, 20000));
        EXPECT_TRUE(frame.IsCommandEnabled(ID_BUILD_GO));
        EXPECT_EQ(DebugTab(frame), kExited);
        EXPECT_EQ(ide.Boxes().Texts().size(), 1u);
    }
}

// Closing the IDE while the program sleeps in a C call does not hang the window either: the
// window closes itself once the call has returned, and the program's next line never runs.
TEST(StopDuringCall, ClosingTheIdeWaitsForTheCallWithoutBlockingTheWindow)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    const std::string after = ide.Dir().File("after");
    ide.Boxes().Queue(wxOK);   // "This command will stop debugger"
    ide.Boxes().Queue(wxNO);   // not ended anyway: the close waits for the call
    ASSERT_TRUE(GoIntoAChildProcess(ide, 2, "local f = io.open([[" + after + "]], 'w') f:close()"));

    frame.RunCommand(ID_APP_EXIT);
    // Asked, not waited for: the window is still there and serves events.
    ASSERT_EQ(wxGetApp().GetMainFrame(), &frame);
    EXPECT_TRUE(frame.IsStopPending());
    EXPECT_EQ(StatusText(frame), DebugTexts::kStopping);
    PumpEvents(100);
    EXPECT_EQ(wxGetApp().GetMainFrame(), &frame);
    ASSERT_TRUE(WaitUntil([&] { return wxGetApp().GetMainFrame() == nullptr; }, 20000));
    EXPECT_FALSE(std::filesystem::exists(after));
}

// Debug > Break by keys while the program sits in a child process: the status bar says the IDE
// waits for the call; the program stops at the line after it, and the text goes.
TEST(StopDuringCall, BreakInsideACallSaysItWaitsAndStopsAfterTheCall)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    ASSERT_TRUE(GoIntoAChildProcess(ide, 2, "print(\"after\")"));

    PressKey(frame, 'd', wxMOD_ALT);
    PumpEvents(50);
    PressKey(frame, 'b', 0);
    ASSERT_TRUE(WaitUntil([&] { return StatusText(frame) == DebugTexts::kWaitingForC; }, 1500)) << StatusText(frame);
    SaveScreenshot("break_waits_for_c_call");
    EXPECT_EQ(frame.GetMode(), UIMODE_RUN);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_BREAK; }, 20000));
    EXPECT_EQ(StatusText(frame), "Ready");
    EXPECT_EQ(DebugTab(frame), "");   // stopped before the line after the call
    EXPECT_EQ(frame.GetSession().GetStopLine(), 3);
    frame.RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(frame); }, 20000));
    EXPECT_EQ(DebugTab(frame), std::string("after\n") + kExited);
}

TEST(StopDuringCall, TheSettingsCapTheProgramsMemory)
{
    const char* const key = "/Debug/MemoryLimitMB";
    {
        CIdeSession first;
        ASSERT_NE(first.Frame(), nullptr);
        wxGetApp().GetSettings()->Write(key, 64L);
        wxGetApp().GetSettings()->Flush();
    }
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    EXPECT_EQ(frame.GetDebugger().GetMemoryLimitKB(), 64 * 1024);
    ASSERT_TRUE(ide.NewProject());
    ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\n"
                            "local t = {} local n = 0\n"
                            "while true do n = n + 1 t[n] = string.rep('x', 1e6) .. n end\n");
    frame.RunCommand(ID_BUILD_GO);
    EXPECT_TRUE(
        WaitUntil([&] { return RunEnded(frame) && DebugTab(frame).find(kExited) != std::string::npos; }, 20000));
    EXPECT_EQ(DebugTab(frame), std::string("not enough memory\n") + kExited);
    EXPECT_EQ(frame.GetDebugger().GetExitStatus(), 1);
    wxGetApp().GetSettings()->DeleteEntry(key);
    wxGetApp().GetSettings()->Flush();
}
