// The editor inside the whole IDE: a project's file with its colours, numbers, breakpoints and
// arrow; the jump from a compiler message; real key presses saved with Ctrl+S; breakpoints
// toggled during a run; the value tip of a paused debug run.
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaView.h"
#include "editor/ScintillaMessages.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

using namespace Sci;

namespace {
const char kProgram[] =
    "-- a small program\n"          // 1
    "local count = 42\n"            // 2
    "local name = \"corvel\"\n"     // 3
    "\n"                            // 4
    "-- between the statements\n"   // 5
    "for i = 1, 3 do\n"             // 6
    "   count = count + i\n"        // 7
    "end\n"                         // 8
    "print(name, count)\n";         // 9

wxPoint ScreenPointOf(CLuaEditor& editor, int position)
{
    const wxPoint p = editor.GetControl()->PointFromPosition(position);
    return editor.GetControl()->ClientToScreen(wxPoint(p.x + 3, p.y + 5));
}

std::vector<int> MarkerLines(CLuaEditor& editor)
{
    std::vector<int> lines;
    for (int line = 1; line <= static_cast<int>(editor.Call(SCI_GETLINECOUNT)); ++line)
        if (editor.HasBreakpointMarker(line))
            lines.push_back(line);
    return lines;
}
} // namespace

class IdeEditorTest : public CIdeTest {
protected:
    CProjectFile* StartWithFile(const std::string& file, const std::string& text)
    {
        return StartWithProjectFile("demo", file, text);
    }

    CLuaView* OpenView(CProjectFile* entry)
    {
        CLuaView* view = wxGetApp().OpenFileView(entry);
        if (view != nullptr)
            view->Activate();
        PumpEvents(100);
        return view;
    }

    CScintillaView* Tab(int tab) { return m_pFrame->GetOutputBar()->GetTabView(tab); }
};

TEST_F(IdeEditorTest, AProjectFileShowsColoursNumbersBreakpointsAndTheArrow)
{
    CProjectFile* entry = StartWithFile("main.lua", kProgram);
    ASSERT_NE(entry, nullptr);
    entry->AddBreakpoint(2);
    entry->AddBreakpoint(7);
    CLuaView* view = OpenView(entry);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(MarkerLines(view->GetEditor()), (std::vector<int>{2, 7}));
    wxGetApp().ShowFileLine(entry, 6);
    PumpEvents(100);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 6);
    SaveScreenshot("editor_project_file");
}

TEST_F(IdeEditorTest, DoubleClickOnACompilerErrorPutsTheCaretOnItsLine)
{
    CProjectFile* entry = StartWithFile("broken.lua", "local a = 1\nlocal b = 2\nlocal c = = 3\nprint(a)\n");
    ASSERT_NE(entry, nullptr);
    m_pFrame->RunCommand(ID_BUILD_BUILD);
    PumpEvents(200);
    CScintillaView* build = Tab(COutputBar::TAB_BUILD);
    const std::string text = build->GetEditor().GetBytes();
    ASSERT_NE(text.find("broken.lua:3:"), std::string::npos) << text;
    int line = 0;
    for (int l = 1; l <= static_cast<int>(build->GetEditor().Call(SCI_GETLINECOUNT)); ++l)
        if (build->GetEditor().GetLine(l).find("broken.lua:3:") != std::string::npos)
            line = l;
    ASSERT_GT(line, 0);
    EXPECT_EQ(wxGetApp().FindFileView(entry), nullptr) << "not open before the jump";

    m_pFrame->GetOutputBar()->ActivateTab(COutputBar::TAB_BUILD);
    PumpEvents(50);
    CLuaEditor& pane = build->GetEditor();
    wxUIActionSimulator sim;
    sim.MouseMove(ScreenPointOf(pane, static_cast<int>(pane.Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line - 1)))));
    PumpEvents(30);
    sim.MouseDblClick();
    ASSERT_TRUE(WaitUntil([&] { return wxGetApp().FindFileView(entry) != nullptr; }, 3000));
    CLuaView* view = wxGetApp().FindFileView(entry);
    PumpEvents(100);
    EXPECT_EQ(view->GetEditor().GetCaretLine(), 3);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 3);
    EXPECT_EQ(GetActiveLuaView(), view);
    SaveScreenshot("editor_build_error_jump");

    // The banner line opens nothing and moves nothing.
    view->GetEditor().SetCurrentLine(1);
    sim.MouseMove(ScreenPointOf(pane, 0));
    PumpEvents(30);
    sim.MouseDblClick();
    PumpEvents(200);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 1);
}

TEST_F(IdeEditorTest, KeyPressesAndCtrlSChangeExactlyTheTypedBytes)
{
    const std::string original = "-- caf\xe9 \xff\r\nlocal x = 1\nlocal y = 2\r\n\rprint(x)\n";
    CProjectFile* entry = StartWithFile("keys.lua", original);
    ASSERT_NE(entry, nullptr);
    CLuaView* view = OpenView(entry);
    ASSERT_NE(view, nullptr);
    CLuaEditor& editor = view->GetEditor();
    // The caret behind "local x" of line 2.
    const int at = static_cast<int>(editor.Call(SCI_POSITIONFROMLINE, 1)) + 7;
    editor.Call(SCI_GOTOPOS, static_cast<uintptr_t>(at));
    editor.GetControl()->SetFocus();
    PumpEvents(50);
    wxUIActionSimulator sim;
    sim.Text("z2");
    sim.Char(WXK_RETURN);
    sim.Text("q");
    PumpEvents(100);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    sim.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !view->GetDocument()->IsModified(); }, 3000));
    // Typed lines end like the file's first line (CR LF); the Latin-1 bytes are untouched.
    const std::string edited = "-- caf\xe9 \xff\r\nlocal xz2\r\nq = 1\nlocal y = 2\r\n\rprint(x)\n";
    EXPECT_EQ(ReadFileBytes(m_dir.File("keys.lua")), edited);
}

TEST_F(IdeEditorTest, TogglingDuringAPausedRunSnapsToCodeAndTheTipShowsValues)
{
    CProjectFile* entry = StartWithFile("run.lua", kProgram);
    ASSERT_NE(entry, nullptr);
    entry->AddBreakpoint(9);
    CLuaView* view = OpenView(entry);
    ASSERT_NE(view, nullptr);
    CLuaEditor& editor = view->GetEditor();
    // With no run, a comment line takes a breakpoint as it is, and toggling twice removes it.
    view->ToggleBreakpoint(5);
    EXPECT_TRUE(entry->HasBreakpoint(5));
    view->ToggleBreakpoint(5);
    EXPECT_FALSE(entry->HasBreakpoint(5));
    EXPECT_FALSE(editor.HasBreakpointMarker(5));

    m_pFrame->RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == UIMODE_BREAK; }, 15000));
    PumpEvents(100);
    EXPECT_EQ(editor.GetCurrentMarkerLine(), 9);

    // During the run the comment line between two statements snaps to the next statement.
    view->ToggleBreakpoint(5);
    EXPECT_TRUE(editor.HasBreakpointMarker(6));
    EXPECT_FALSE(editor.HasBreakpointMarker(5));
    EXPECT_TRUE(entry->HasBreakpoint(6));

    // The value tip of a real paused run, from real mouse moves over "count" on line 7.
    view->Activate();
    PumpEvents(50);
    const int countAt = static_cast<int>(editor.Call(SCI_POSITIONFROMLINE, 6)) + 3;
    wxUIActionSimulator sim;
    sim.MouseMove(ScreenPointOf(editor, countAt + 1));
    ASSERT_TRUE(WaitUntil([&] { return editor.IsCallTipShowing(); }, 3000));
    EXPECT_NE(editor.GetCallTipText().find("count"), std::string::npos) << editor.GetCallTipText();
    EXPECT_NE(editor.GetCallTipText().find("48"), std::string::npos) << editor.GetCallTipText();
    EXPECT_EQ(editor.GetCallTipStart(), countAt);
    SaveScreenshot("editor_hover_tip");

    // Line 9 raises an error (print is nil without the standard library), which stops there
    // first; Go again ends the run.
    m_pFrame->RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == UIMODE_BREAK && m_pFrame->GetSession().StoppedAtError(); },
                          15000));
    EXPECT_EQ(editor.GetCurrentMarkerLine(), 9);
    m_pFrame->RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == UIMODE_PROJECT; }, 15000));
    sim.MouseMove(ScreenPointOf(editor, countAt + 2));
    EXPECT_TRUE(WaitUntil([&] { return !editor.IsCallTipShowing(); }, 3000)) << "no tip outside a pause";
    EXPECT_EQ(editor.GetCurrentMarkerLine(), 9) << "the arrow stays after the run";
    const std::string debug = Tab(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
    // Debug runs have no standard library unless the program loads it: print is nil.
    EXPECT_NE(debug.find("run.lua:9: attempt to call global `print'"), std::string::npos) << debug;
    EXPECT_NE(debug.find("The program has exited..."), std::string::npos) << debug;
}
