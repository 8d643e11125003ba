// A debug run in the IDE driven by keys: the stop at an uncaught error (in a nested call, inside
// a coroutine; none for an error pcall catches) with its arrow, stack, locals and message, then
// F5 ending the run as before; Debug > Break on Errors turned off from the menu by its keys and
// kept in the settings; and io.read answered from the Debug tab's input field, with Break and
// Stop while the program waits for it.
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/AppTexts.h"
#include "app/CCorvelApp.h"
#include "app/CVariableList.h"
#include "app/CCallStackBar.h"
#include "app/COutputBar.h"
#include "app/CProgramInputBox.h"
#include "app/CScintillaView.h"
#include "app/CVariablesBar.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "editor/CLuaView.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

const std::string kExited = "The program has exited...\n";

std::string DebugTab(CMainFrame& frame)
{
    return frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string StatusText(CMainFrame& frame)
{
    return frame.GetStatusBar()->GetStatusText(0).utf8_string();
}

// The keyboard in the Debug tab's text (there is no window manager to give the frame the focus).
void FocusDebugTab(CMainFrame& frame, wxUIActionSimulator& sim)
{
    frame.Raise();
    PumpEvents(50);
    wxStyledTextCtrl* pane = frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetControl();
    ClickAt(sim, pane, wxPoint(pane->GetClientSize().x / 2, pane->GetClientSize().y / 2));
}

bool WaitForEnd(CMainFrame& frame)
{
    return WaitUntil([&] { return frame.GetMode() == UIMODE_PROJECT && EndsWith(DebugTab(frame), kExited); }, 20000);
}

struct ErrorCase {
    const char* name;
    const char* source;
    int stopLine;              // 0: the run ends without a stop
    const char* locals;        // "name=value ..." of the stop's level
};

const ErrorCase kCases[] = {
    {"a nested call",
     "function inner(a)\n  local b = a * 2\n  return b .. nil\nend\n"
     "function outer(x)\n  local r = inner(x + 1)\n  return r\nend\nouter(2)\n",
     3, "a=3.000000 b=6.000000"},
    {"a coroutine",
     "loadlib(\"stdlib.dll\")\nlocal g = coroutine.wrap(function(n)\n  local half = n / 2\n"
     "  error(\"odd \" .. half)\nend)\ng(5)\n",
     4, "n=5.000000 half=2.500000"},
    {"pcall", "loadlib(\"stdlib.dll\")\nprint(pcall(function() local t = nil; return t.x end))\n", 0, ""},
};

std::string LocalsText(CMainFrame& frame)
{
    const wxListCtrl& list = *frame.GetLocalsBar()->GetList();
    std::string text;
    const std::vector<std::string> names = ColumnTexts(list, 0);
    const std::vector<std::string> values = ColumnTexts(list, 2);
    for (size_t i = 0; i < names.size(); ++i)
        text += (text.empty() ? "" : " ") + names[i] + "=" + values[i];
    return text;
}

} // namespace

TEST(ErrorStopInIde, AnUncaughtErrorStopsWhereItWasRaisedAndF5EndsTheRunAsBefore)
{
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CIdeSession ide;
        ASSERT_NE(ide.Frame(), nullptr);
        CMainFrame& frame = *ide.Frame();
        ASSERT_TRUE(ide.NewProject());
        ASSERT_NE(ide.AddFile("main.lua", c.source), nullptr);
        wxUIActionSimulator sim;
        FocusDebugTab(frame, sim);
        sim.Char(WXK_F5);
        if (c.stopLine == 0) {
            ASSERT_TRUE(WaitForEnd(frame)) << DebugTab(frame);
            EXPECT_EQ(DebugTab(frame).find(AppTexts::kStoppedAtError), std::string::npos) << DebugTab(frame);
            continue;
        }
        ASSERT_TRUE(ide.WaitForMode(UIMODE_BREAK, 20000)) << DebugTab(frame);
        PumpEvents(200);
        EXPECT_TRUE(frame.GetSession().StoppedAtError());
        CLuaView* view = GetActiveLuaView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), c.stopLine);
        EXPECT_EQ(frame.GetCallStackBar()->GetRowLine(0), static_cast<unsigned>(c.stopLine));
        EXPECT_EQ(LocalsText(frame), c.locals);
        const std::string message = frame.GetSession().GetErrorMessage();
        const std::string said = AppTexts::kStoppedAtError + message;
        EXPECT_NE(said.find("main.lua:" + std::to_string(c.stopLine) + ": "), std::string::npos) << said;
        EXPECT_EQ(StatusText(frame), said);
        EXPECT_TRUE(EndsWith(DebugTab(frame), said + "\n")) << DebugTab(frame);
        EXPECT_EQ(DebugTab(frame).find("stack traceback"), std::string::npos);
        SaveScreenshot(std::string("error-stop-") + (c.stopLine == 3 ? "nested" : "coroutine"));

        FocusDebugTab(frame, sim);
        sim.Char(WXK_F5);
        ASSERT_TRUE(WaitForEnd(frame)) << DebugTab(frame);
        const std::string text = DebugTab(frame);
        EXPECT_NE(text.find(said + "\n" + message + "\nstack traceback:\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(frame.GetDebugger().GetExitStatus(), 1);
        EXPECT_EQ(StatusText(frame), AppTexts::kReady);
    }
}

// Build > Break on Errors (alt+b, n) turns the stop off, in the settings too; the next run
// writes its traceback at once. Debug > Break on Errors turns it on again during a run.
TEST(ErrorStopInIde, BreakOnErrorsIsToggledFromTheBuildAndDebugMenusAndKept)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    ASSERT_NE(ide.AddFile("main.lua", "local t = nil\nt.x = 1\n"), nullptr);
    EXPECT_TRUE(frame.GetSession().GetBreakOnErrors());
    wxUIActionSimulator sim;
    FocusDebugTab(frame, sim);
    sim.Char('b', wxMOD_ALT);
    PumpEvents(300);
    sim.Char('n');
    PumpEvents(300);
    ASSERT_FALSE(frame.GetSession().GetBreakOnErrors());
    bool kept = true;
    ASSERT_NE(wxConfigBase::Get(false), nullptr);
    EXPECT_TRUE(wxConfigBase::Get(false)->Read(AppTexts::kBreakOnErrorsKey, &kept));
    EXPECT_FALSE(kept);

    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    bool stopped = false;
    ASSERT_TRUE(WaitUntil([&] {
        stopped = stopped || frame.GetMode() == UIMODE_BREAK;
        return frame.GetMode() == UIMODE_PROJECT && EndsWith(DebugTab(frame), kExited);
    }, 20000)) << DebugTab(frame);
    EXPECT_FALSE(stopped);
    EXPECT_NE(DebugTab(frame).rfind("attempt to index local `t' (a nil value)\nstack traceback:\n"), std::string::npos);

    // Debug > Break on Errors (alt+d, n) during a run turns it on again for that very run.
    frame.GetProject().GetFiles().front()->AddBreakpoint(1);
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(ide.WaitForMode(UIMODE_BREAK, 20000)) << DebugTab(frame);
    EXPECT_FALSE(frame.GetSession().StoppedAtError());
    FocusDebugTab(frame, sim);
    sim.Char('d', wxMOD_ALT);
    PumpEvents(300);
    sim.Char('n');
    PumpEvents(300);
    EXPECT_TRUE(frame.GetSession().GetBreakOnErrors());
    EXPECT_TRUE(wxConfigBase::Get(false)->Read(AppTexts::kBreakOnErrorsKey, &kept));
    EXPECT_TRUE(kept);
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_BREAK && frame.GetSession().StoppedAtError(); }, 20000))
        << DebugTab(frame);
    EXPECT_EQ(frame.GetSession().GetStopLine(), 2);
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(WaitForEnd(frame)) << DebugTab(frame);
}

// The program asks, the user types the answer into the field under the Debug tab and presses
// Enter; Ctrl+D there ends the input, which the program's next read sees.
TEST(ProgramInputInIde, IoReadIsAnsweredFromTheInputField)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    ASSERT_NE(ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\nio.write(\"name? \")\n"
                                      "local name = io.read(\"*l\")\nprint(\"hello \" .. name)\n"
                                      "local rest = io.read(\"*a\")\nprint(\"rest [\" .. rest .. \"]\")\n"),
              nullptr);
    CProgramInputBox* box = frame.GetOutputBar()->GetInputBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsEnabled());
    wxUIActionSimulator sim;
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(DebugTab(frame), "name? "); }, 20000)) << DebugTab(frame);
    // The window stays live while the program waits: the field takes the keys.
    EXPECT_EQ(frame.GetMode(), UIMODE_RUN);
    EXPECT_TRUE(box->IsEnabled());
    ClickAt(sim, box, wxPoint(box->GetClientSize().x / 2, box->GetClientSize().y / 2));
    TypeKeys(sim, "World 42\n");
    ASSERT_TRUE(WaitUntil([&] { return DebugTab(frame).find("hello World 42\n") != std::string::npos; }, 10000))
        << DebugTab(frame);
    EXPECT_EQ(box->GetValue(), "");
    TypeKeys(sim, "last\n");
    sim.Char('d', wxMOD_CONTROL);
    ASSERT_TRUE(WaitForEnd(frame)) << DebugTab(frame);
    EXPECT_EQ(DebugTab(frame), "name? World 42\nhello World 42\nlast\nrest [last\n]\n" + kExited);
    EXPECT_FALSE(box->IsEnabled());
    SaveScreenshot("program-input");
}

// Debug > Break by its keys while the program waits for input pauses it at once at the line
// that called io.read, with its locals; F5 goes back to the wait, and the line typed into the
// field then reaches the program. Shift+F5 during a later wait, paused there too, ends the run.
TEST(ProgramInputInIde, BreakWhileTheProgramWaitsPausesAtTheReadAndGoWaitsAgain)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    ASSERT_NE(ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\nlocal asked = \"name\"\nio.write(asked .. \"? \")\n"
                                      "local name = io.read(\"*l\")\nprint(\"hello \" .. name)\n"
                                      "local more = io.read(\"*l\")\nprint(\"never\", more)\n"),
              nullptr);
    CProgramInputBox* box = frame.GetOutputBar()->GetInputBox();
    ASSERT_NE(box, nullptr);
    wxUIActionSimulator sim;
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(DebugTab(frame), "name? "); }, 20000)) << DebugTab(frame);
    PumpEvents(100);
    ASSERT_EQ(frame.GetMode(), UIMODE_RUN);

    FocusDebugTab(frame, sim);
    sim.Char('d', wxMOD_ALT);
    PumpEvents(50);
    sim.Char('b');
    ASSERT_TRUE(ide.WaitForMode(UIMODE_BREAK, 2000)) << StatusText(frame);
    PumpEvents(200);
    EXPECT_FALSE(frame.GetSession().StoppedAtError());
    EXPECT_EQ(frame.GetSession().GetStopLine(), 4);
    CLuaView* view = GetActiveLuaView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 4);
    EXPECT_EQ(frame.GetCallStackBar()->GetRowLine(0), 4u);
    EXPECT_EQ(LocalsText(frame), "asked=name");
    EXPECT_NE(StatusText(frame), DebugTexts::kWaitingForC);
    SaveScreenshot("break-during-read");

    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5);
    ASSERT_TRUE(ide.WaitForMode(UIMODE_RUN, 5000));
    ASSERT_TRUE(box->IsEnabled());
    ClickAt(sim, box, wxPoint(box->GetClientSize().x / 2, box->GetClientSize().y / 2));
    TypeKeys(sim, "World\n");
    ASSERT_TRUE(WaitUntil([&] { return DebugTab(frame).find("hello World\n") != std::string::npos; }, 10000))
        << DebugTab(frame);
    PumpEvents(100);
    EXPECT_EQ(frame.GetMode(), UIMODE_RUN);

    FocusDebugTab(frame, sim);
    sim.Char('d', wxMOD_ALT);
    PumpEvents(50);
    sim.Char('b');
    ASSERT_TRUE(ide.WaitForMode(UIMODE_BREAK, 2000)) << StatusText(frame);
    EXPECT_EQ(frame.GetSession().GetStopLine(), 6);
    FocusDebugTab(frame, sim);
    sim.Char(WXK_F5, wxMOD_SHIFT);
    ASSERT_TRUE(WaitForEnd(frame)) << DebugTab(frame);
    EXPECT_EQ(DebugTab(frame), "name? World\nhello World\n" + kExited);
}
