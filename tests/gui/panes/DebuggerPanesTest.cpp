// The call stack, locals and watches panes over a real paused program in the IDE.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "app/CCallStackBar.h"
#include "app/CCorvelApp.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "editor/CLuaView.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

// Line 3 stops inside inner, called from outer, called from the main chunk.
const char* const kProgram =
    "function inner(a, b)\n"      // 1
    "  local flag = true\n"        // 2
    "  local c = a + b\n"          // 3
    "  return c\n"                 // 4
    "end\n"                        // 5
    "function outer(x)\n"          // 6
    "  local y = x * 2\n"          // 7
    "  local r = inner(y, 1) return r\n"   // 8 (not a tail call: outer keeps its level)
    "end\n"                        // 9
    "local s = \"text\"\n"         // 10
    "result = outer(3)\n"          // 11
    "n = 0\n"                      // 12
    "while true do\n"             // 13
    "  n = n + 1\n"               // 14
    "end\n";

class DebuggerPanes : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_ide.Frame(), nullptr);
        ASSERT_TRUE(m_ide.NewProject("Demo"));
        m_pEntry = m_ide.AddFile("main.lua", kProgram);
        ASSERT_NE(m_pEntry, nullptr);
        m_pEntry->AddBreakpoint(3);
        ASSERT_TRUE(m_ide.GoToBreak());
    }

    CMainFrame* Frame() const { return m_ide.Frame(); }
    CCallStackBar& Stack() const { return *Frame()->GetCallStackBar(); }
    wxListCtrl& Locals() const { return *Frame()->GetLocalsBar()->GetList(); }
    CWatchList& Watches() const { return *Frame()->GetWatchesBar()->GetList(); }
    wxStyledTextCtrl& StackText() const { return *Stack().GetStackView()->GetEditor().GetControl(); }

    // The 0-based lines that carry the arrow of the call stack pane.
    std::vector<int> ArrowLines() const
    {
        std::vector<int> lines;
        // The count includes the empty line after the last row, so an arrow left there would be
        // noticed as well. MarkerGet() returns a bit mask, in which bit 0 is the arrow.
        for (int line = 0; line < StackText().GetLineCount(); ++line)
            if (StackText().MarkerGet(line) & 1)
                lines.push_back(line);
        return lines;
    }

    // Source lines are 1-based here, so the 0 returned without an active Lua view matches no real
    // line.
    int ShownSourceLine() const
    {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr ? view->GetEditor().GetCurrentMarkerLine() : 0;
    }

    // A real double-click at the middle of a line's text in the call stack pane.
    void DoubleClickStackLine(int line0)
    {
        wxStyledTextCtrl& text = StackText();
        // PointFromPosition() gives the top of the line, so half a text height is added to reach
        // its middle. This works for the empty last line too, which has no text to hit.
        const wxPoint client = text.PointFromPosition(text.PositionFromLine(line0)) + wxPoint(20, text.TextHeight(0) / 2);
        wxUIActionSimulator input;
        input.MouseMove(text.ClientToScreen(client));
        PumpEvents(50);
        input.MouseDblClick();
        PumpEvents(200);
    }

    // Edits a watch row as a user does: double-click on its label, type, then Return or Escape.
    void EditWatch(long row, const std::string& text, bool cancel = false)
    {
        wxRect rect;
        // Only the label's rectangle will do: a double-click on the value column opens no editor.
        ASSERT_TRUE(Watches().GetItemRect(row, rect, wxLIST_RECT_LABEL));
        wxUIActionSimulator input;
        input.MouseMove(Watches().ClientToScreen(rect.GetPosition() + wxPoint(10, rect.height / 2)));
        PumpEvents(50);
        input.MouseDblClick();
        PumpEvents(200);
        // The edit control exists only while a label is being edited, so it is fetched after the
        // double-click.
        wxTextCtrl* editor = Watches().GetEditControl();
        ASSERT_NE(editor, nullptr) << "no label editor after the double-click on row " << row;
        editor->SetFocus();
        // With the old text selected, typing replaces it. An empty text needs the Delete key
        // instead, as typing nothing would leave the old expression in place.
        editor->SelectAll();
        if (!text.empty())
            input.Text(text.c_str());
        else
            input.Char(WXK_DELETE);
        PumpEvents(50);
        input.Char(cancel ? WXK_ESCAPE : WXK_RETURN);
        PumpEvents(200);
    }

    // Checks the list's invariant: one row for each expression, in the same order, followed by one
    // empty row that takes a new watch. With two watches the labels are three, the last of them
    // "".
    void ExpectWatchesAligned() const
    {
        std::vector<std::string> labels = ColumnTexts(Watches(), 0);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back(), "") << "the new-watch row is not last";
        labels.pop_back();
        EXPECT_EQ(labels, Watches().GetExpressions());
    }

    CIdeSession m_ide;
    CProjectFile* m_pEntry = nullptr;
};

}   // namespace

TEST_F(DebuggerPanes, StopFillsTheStackWithRowZeroSelectedAndItsLocals)
{
    ASSERT_EQ(Stack().GetRowCount(), 3);
    const std::string text = StackText().GetText().utf8_string();
    // rfind() with position 0 can match only at the start, so this tests that inner is the first
    // row.
    EXPECT_EQ(text.rfind("inner,global,Lua,", 0), 0u) << text;
    EXPECT_NE(text.find("\nouter,global,Lua,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n,,main,"), std::string::npos) << text;
    EXPECT_EQ(Stack().GetSelected(), 0);
    EXPECT_EQ(Stack().GetRowLine(0), 3u);
    // A caller's row shows the line of the call it is waiting in, here the call to inner.
    EXPECT_EQ(Stack().GetRowLine(1), 8u);
    EXPECT_EQ(Stack().GetRowFile(0), m_pEntry->GetPath());
    EXPECT_EQ(ArrowLines(), std::vector<int>{0});
    EXPECT_EQ(ShownSourceLine(), 3);

    EXPECT_EQ(ColumnTexts(Locals(), 0), (std::vector<std::string>{"a", "b", "flag"}));
    EXPECT_EQ(ColumnTexts(Locals(), 1), (std::vector<std::string>{"number", "number", "boolean"}));
    // a is 6 because outer doubled its 3. The boolean shows its type but leaves the value column
    // empty.
    EXPECT_EQ(ColumnTexts(Locals(), 2), (std::vector<std::string>{"6.000000", "1.000000", ""}));
    SaveScreenshot("panes_stop");
}

TEST_F(DebuggerPanes, SelectingAnotherRowMovesTheArrowShowsItsLineAndListsItsLocals)
{
    Stack().SelectRow(1);
    EXPECT_EQ(Stack().GetSelected(), 1);
    EXPECT_EQ(ArrowLines(), std::vector<int>{1});
    EXPECT_EQ(ShownSourceLine(), 8);
    // r is missing because it gets its value, and comes into scope, only when inner returns.
    EXPECT_EQ(ColumnTexts(Locals(), 0), (std::vector<std::string>{"x", "y"}));

    // Out of range: nothing changes.
    Stack().SelectRow(3);
    // The valid rows are 0 to 2, so 3 and -1 test both sides of the range.
    Stack().SelectRow(-1);
    EXPECT_EQ(Stack().GetSelected(), 1);
    EXPECT_EQ(ArrowLines(), std::vector<int>{1});
    EXPECT_EQ(ColumnTexts(Locals(), 0), (std::vector<std::string>{"x", "y"}));
}

TEST_F(DebuggerPanes, DoubleClickSelectsTheRowUnderThePointerAndNothingBelowTheLast)
{
    // The pane must be on screen, since the double-click goes to real screen coordinates.
    Frame()->ShowControlBar(ID_VIEW_CALLSTACK, true);
    PumpEvents(100);
    DoubleClickStackLine(2);
    EXPECT_EQ(Stack().GetSelected(), 2);
    EXPECT_EQ(ArrowLines(), std::vector<int>{2});
    EXPECT_EQ(ShownSourceLine(), 11);
    // Only s is a local of the main chunk; result and n are globals.
    EXPECT_EQ(ColumnTexts(Locals(), 0), (std::vector<std::string>{"s"}));
    SaveScreenshot("panes_stack_double_click");

    DoubleClickStackLine(3);   // the empty line after the last row
    EXPECT_EQ(Stack().GetSelected(), 2);
    EXPECT_EQ(ArrowLines(), std::vector<int>{2});
}

// A step keeps the rows (a stop soon after rewrites only what changed); a run that goes on shows
// the stack emptied.
TEST_F(DebuggerPanes, RunningEmptiesTheStackButKeepsTheLocals)
{
    // inner is not called again, so the program passes the breakpoint for good and stays in its
    // endless loop.
    Frame()->RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(m_ide.WaitForMode(UIMODE_RUN));
    // The rows may go later than the mode changes, so their removal is waited for.
    EXPECT_TRUE(WaitUntil([&] { return Stack().GetRowCount() == 0; }, 5000));
    EXPECT_EQ(Stack().GetSelected(), -1);
    EXPECT_EQ(StackText().GetTextLength(), 0);
    EXPECT_EQ(ColumnTexts(Locals(), 0), (std::vector<std::string>{"a", "b", "flag"}));
}

TEST_F(DebuggerPanes, TypedWatchesAreAddedEditedAndDeletedInPlace)
{
    Frame()->ShowControlBar(ID_VIEW_WATCHES, true);
    PumpEvents(100);
    // Each of these edits fills the empty last row, and a new empty row appears below it for the
    // next one.
    EditWatch(0, "a + b");
    EditWatch(1, "missing");
    // The comma does not split the text: it stays one watch with one row.
    EditWatch(2, "flag, s");
    ExpectWatchesAligned();
    // a is 6 and b is 1, so the first watch shows 7.
    EXPECT_EQ(ColumnTexts(Watches(), 1),
              (std::vector<std::string>{"number : 7.000000", "nil : ", "nil : ", ""}));
    SaveScreenshot("panes_watches_typed");

    EditWatch(0, "a * b");   // an existing watch changed
    EditWatch(1, "");        // cleared: its row goes, the rows below move up
    ExpectWatchesAligned();
    // "flag, s" has moved from row 2 to row 1, which makes row 2 the empty one used below.
    EXPECT_EQ(Watches().GetExpressions(), (std::vector<std::string>{"a * b", "flag, s"}));
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"number : 6.000000", "nil : ", ""}));

    EditWatch(0, "ignored", true);   // Escape
    EditWatch(2, "");                // nothing typed into the new-watch row
    ExpectWatchesAligned();
    EXPECT_EQ(Watches().GetExpressions(), (std::vector<std::string>{"a * b", "flag, s"}));

    // A double-click on the value column edits nothing.
    wxRect value;
    ASSERT_TRUE(Watches().GetSubItemRect(0, 1, value));
    wxUIActionSimulator input;
    // Lets the double-click interval of the last edit pass, so this one is counted on its own.
    PumpEvents(600);
    input.MouseMove(Watches().ClientToScreen(value.GetPosition() + wxPoint(10, value.height / 2)));
    PumpEvents(50);
    input.MouseDblClick();
    PumpEvents(200);
    EXPECT_EQ(Watches().GetEditControl(), nullptr);
}

TEST_F(DebuggerPanes, AWatchCanBeTypedWithTheKeyboardOnly)
{
    Watches().SetFocus();
    // Row 0 is the empty new-watch row, the only one so far. It needs the focus for Return to open
    // its editor.
    Watches().SetItemState(0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    PumpEvents(50);
    wxUIActionSimulator input;
    input.MouseMove(Frame()->GetScreenPosition());   // the pointer away from the list
    input.Char(WXK_RETURN);
    PumpEvents(200);
    ASSERT_NE(Watches().GetEditControl(), nullptr);
    input.Text("a");
    input.Char(WXK_RETURN);
    PumpEvents(200);
    EXPECT_EQ(ColumnTexts(Watches(), 0), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"number : 6.000000", ""}));

    // F2 on the selected row edits it too.
    Watches().SetItemState(0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    PumpEvents(50);
    input.Char(WXK_F2);
    PumpEvents(200);
    ASSERT_NE(Watches().GetEditControl(), nullptr);
    // The row already holds "a", so it is selected for "b" to replace it; the empty row above
    // needed no selection.
    Watches().GetEditControl()->SelectAll();
    input.Text("b");
    input.Char(WXK_RETURN);
    PumpEvents(200);
    EXPECT_EQ(ColumnTexts(Watches(), 0), (std::vector<std::string>{"b", ""}));
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"number : 1.000000", ""}));
}

TEST_F(DebuggerPanes, WatchesAreEvaluatedAtEachStopAndOnlyWhilePaused)
{
    // Calls the handler directly, as if a label edit had ended with this text, because typing is
    // covered by other tests.
    Watches().OnEndEdit(0, "c");
    Watches().OnEndEdit(1, "n");
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"nil : ", "nil : ", ""}));
    ASSERT_TRUE(m_ide.CommandToBreak(ID_DEBUG_STEP_OVER));
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"number : 7.000000", "nil : ", ""}));

    Frame()->RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(m_ide.WaitForMode(UIMODE_RUN));
    Watches().OnEndEdit(2, "n + 0");   // added while running: no value yet
    EXPECT_EQ(ColumnTexts(Watches(), 0), (std::vector<std::string>{"c", "n", "n + 0", ""}));
    // An expression can be evaluated only while the program is paused, so the new row waits for
    // the next stop.
    EXPECT_EQ(Watches().GetItemText(2, 1), "");
    EXPECT_EQ(Watches().GetItemText(0, 1), "number : 7.000000");   // the last computed text stays

    // Break stops wherever the program is, which may still be before `n = 0` on a busy machine.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Each attempt pauses the program and looks whether n has a number yet. If not, it runs on
        // for a moment before the next try, 20 tries at most.
        ASSERT_TRUE(m_ide.CommandToBreak(ID_DEBUG_BREAK));
        if (Watches().GetItemText(1, 1).StartsWith("number : "))
            break;
        Frame()->RunCommand(ID_DEBUG_GO);
        ASSERT_TRUE(m_ide.WaitForMode(UIMODE_RUN));
        PumpEvents(20);
    }
    // Lua reads \233 as the decimal byte E9. Alone it is not valid UTF-8, so it is shown as
    // Windows-1252, where it is U+00E9.
    Watches().OnEndEdit(3, "\"caf\\233\"");   // a string that is not UTF-8 shows in the single-byte code page
    EXPECT_EQ(Watches().GetItemText(3, 1), wxString::FromUTF8("string : caf\xc3\xa9"));
    const std::vector<std::string> values = ColumnTexts(Watches(), 1);
    // inner has returned by now, so its local c is gone and the watch falls back to nil.
    EXPECT_EQ(values[0], "nil : ");
    // Only the type is compared, since the loop's count depends on the moment of the break.
    EXPECT_EQ(values[1].rfind("number : ", 0), 0u) << values[1];
    EXPECT_EQ(values[2].rfind("number : ", 0), 0u) << values[2];
}

TEST(CallStackRows, StayOneLineEachWhateverTheirText)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CCallStackBar& stack = *ide.Frame()->GetCallStackBar();
    // The first two rows have a line break in both the text and the path, one as LF and one as CR
    // LF. Either could split a row in two and shift all rows below it.
    const std::vector<DebugStackRow> rows = {{"f,global,Lua,/tmp/odd\nname.lua", "/tmp/odd\nname.lua", 4},
                                             {"g,global,Lua,/tmp/odd\r\nname.lua", "/tmp/odd\r\nname.lua", 9},
                                             {",,main,/tmp/plain.lua", "/tmp/plain.lua", 12}};
    stack.ShowRows(rows, 0);
    wxStyledTextCtrl& text = *stack.GetStackView()->GetEditor().GetControl();
    EXPECT_EQ(text.GetLineCount(), 4);   // three rows and the empty line after the last
    // The break is shown as a single space, which keeps row numbers equal to line numbers.
    EXPECT_EQ(text.GetLine(0).utf8_string(), "f,global,Lua,/tmp/odd name.lua\n");
    // The stored path keeps its line break, since it must still name the real file.
    EXPECT_EQ(stack.GetRowFile(0), "/tmp/odd\nname.lua");
    stack.ShowRows(rows, 2);   // the same rows, another selection
    EXPECT_EQ(stack.GetSelected(), 2);
    EXPECT_EQ(text.MarkerNext(0, 1), 2);
    stack.Clear();
    EXPECT_EQ(stack.GetRowCount(), 0);
    EXPECT_EQ(stack.GetSelected(), -1);
    EXPECT_EQ(text.GetTextLength(), 0);
    // MarkerNext() returns -1 when no line has the marker, so clearing took the arrow away with
    // the text.
    EXPECT_EQ(text.MarkerNext(0, 1), -1);
}
