// Tables opened in the Locals and Watches panes by clicks and keys, a table too large to list
// whole, and values changed in the Value cell of a paused program that then runs on.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "app/CVariableList.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

const char* const kProgram =
    "local t = {1, 2, name = \"box\", inner = {x = 1}}\n"          // 1
    "t.self = t\n"                                                 // 2
    "local big = {}\n"                                             // 3
    "for i = 1, 10000 do big[\"k\" .. i] = i end\n"                 // 4
    "local n = 1\n"                                                // 5
    "_ALERT(\"n=\" .. n .. \" x=\" .. t.inner.x .. \"\\n\")\n"     // 6
    "_ALERT(\"done\\n\")\n";                                       // 7

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

class OpenValues : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_ide.Frame(), nullptr);
        ASSERT_TRUE(m_ide.NewProject("Demo"));
        CProjectFile* entry = m_ide.AddFile("main.lua", kProgram);
        ASSERT_NE(entry, nullptr);
        entry->AddBreakpoint(6);
        ASSERT_TRUE(m_ide.GoToBreak());
        Frame()->ShowControlBar(ID_VIEW_LOCALS, true);
        Frame()->ShowControlBar(ID_VIEW_WATCHES, true);
        PumpEvents(100);
    }

    CMainFrame* Frame() const { return m_ide.Frame(); }
    CVariableList& Locals() const { return *Frame()->GetLocalsBar()->GetList(); }
    CWatchList& Watches() const { return *Frame()->GetWatchesBar()->GetList(); }

    std::vector<std::string> Names(const wxListCtrl& list) const
    {
        std::vector<std::string> names = ColumnTexts(list, 0);
        std::transform(names.begin(), names.end(), names.begin(), Trimmed);
        return names;
    }

    long RowOf(const CVariableList& list, const std::string& name) const
    {
        const std::vector<std::string> names = Names(list);
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<long>(it - names.begin());
    }

    // A real click on the expander of a row.
    void ClickExpander(CVariableList& list, long row)
    {
        list.EnsureVisible(row);
        PumpEvents(50);
        wxRect rect;
        ASSERT_TRUE(list.GetItemRect(row, rect));
        wxUIActionSimulator input;
        ClickAt(input, &list, wxPoint(rect.x + 6, rect.y + rect.height / 2));
        PumpEvents(100);
    }

    // Double-click on the Value cell, type the expression, Return.
    void EditValue(CVariableList& list, long row, int column, const std::string& text)
    {
        list.EnsureVisible(row);
        PumpEvents(50);
        wxRect rect;
        ASSERT_TRUE(list.GetSubItemRect(row, column, rect));
        wxUIActionSimulator input;
        PumpEvents(600);   // past the double-click time of the clicks before
        ClickAt(input, &list, wxPoint(rect.x + 10, rect.y + rect.height / 2), true);
        ASSERT_TRUE(WaitUntil([&] { return list.GetValueEditor() != nullptr; }, 2000)) << "no value editor on row " << row;
        list.GetValueEditor()->SelectAll();
        TypeKeys(input, text, 50);
        input.Char(WXK_RETURN);
        PumpEvents(300);
    }

    std::string DebugTab() const
    {
        return Frame()->GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
    }

    CIdeSession m_ide;
};

} // namespace

TEST_F(OpenValues, NestedAndCyclicTablesOpenByClicksAndKeysInLocalsAndWatches)
{
    // The rows of today stay as they were; a table gets an expander.
    EXPECT_EQ(Names(Locals()), (std::vector<std::string>{"t", "big", "n"}));
    EXPECT_EQ(ColumnTexts(Locals(), 2), (std::vector<std::string>{"", "", "1.000000"}));
    EXPECT_FALSE(Locals().IsOpen(0));

    ClickExpander(Locals(), RowOf(Locals(), "t"));
    EXPECT_TRUE(Locals().IsOpen(0));
    EXPECT_EQ(Names(Locals()),
              (std::vector<std::string>{"t", "1.000000", "2.000000", "inner", "name", "self", "big", "n"}));
    EXPECT_EQ(ColumnTexts(Locals(), 0)[1], "   1.000000");   // indented under its table
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "name"), 2), "box");
    // The table itself, met again: a reference to it that does not open.
    const long self = RowOf(Locals(), "self");
    EXPECT_EQ(Locals().GetItemText(self, 2), "reference to t");
    EXPECT_EQ(Locals().GetLines()[static_cast<size_t>(self)].variable.reference, 0);

    // Keys: Right opens the selected row, Left closes it.
    const long inner = RowOf(Locals(), "inner");
    Locals().SetFocus();
    Locals().SetItemState(inner, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    PumpEvents(50);
    wxUIActionSimulator input;
    input.Char(WXK_RIGHT);
    PumpEvents(150);
    ASSERT_EQ(Names(Locals())[static_cast<size_t>(inner) + 1], "x");
    EXPECT_EQ(ColumnTexts(Locals(), 0)[static_cast<size_t>(inner) + 1], "      x");
    SaveScreenshot("open_values_nested");
    input.Char(WXK_LEFT);
    PumpEvents(150);
    EXPECT_EQ(Names(Locals())[static_cast<size_t>(inner) + 1], "name");

    // A watch opens the same way; the new-watch row stays last and only watch rows are renamed.
    Watches().OnEndEdit(0, "t.inner");
    ClickExpander(Watches(), 0);
    EXPECT_EQ(Names(Watches()), (std::vector<std::string>{"t.inner", "x", ""}));
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"table : ", "1.000000", ""}));
    Watches().EditLabel(1);
    PumpEvents(100);
    EXPECT_EQ(Watches().GetEditControl(), nullptr) << "a field's name was edited as a watch";
    Watches().OnEndEdit(2, "n");
    EXPECT_EQ(Watches().GetExpressions(), (std::vector<std::string>{"t.inner", "n"}));
    // A field under a watch is assigned in its Value cell; the watch's own value is not.
    EditValue(Watches(), 1, 1, "t.inner.x + 1");
    EXPECT_EQ(ColumnTexts(Watches(), 1), (std::vector<std::string>{"table : ", "2.000000", "number : 1.000000", ""}));
    EXPECT_FALSE(Watches().EditValue(0));

    // At the next stop the open rows are open again, with the values of that stop.
    ASSERT_TRUE(m_ide.CommandToBreak(ID_DEBUG_STEP_OVER));
    EXPECT_EQ(Names(Locals())[1], "1.000000");
    EXPECT_EQ(Names(Watches()), (std::vector<std::string>{"t.inner", "x", "n", ""}));
}

TEST_F(OpenValues, ATableOfTenThousandFieldsShowsTheFirstThousandAndHowManyMore)
{
    ClickExpander(Locals(), RowOf(Locals(), "big"));
    const std::vector<std::string> names = Names(Locals());
    ASSERT_EQ(names.size(), 3u + 1000u + 1u);
    // Sorted by their text: k1, k10, k100, k1000, k10000, k1001, ...
    EXPECT_EQ((std::vector<std::string>(names.begin() + 2, names.begin() + 7)),
              (std::vector<std::string>{"k1", "k10", "k100", "k1000", "k10000"}));
    EXPECT_EQ(names[1002], "...");
    EXPECT_EQ(Locals().GetItemText(1002, 2), "9000 more fields");
    EXPECT_EQ(names.back(), "n");
}

TEST_F(OpenValues, ALocalAndAFieldChangedInTheValueCellChangeWhatTheProgramPrints)
{
    EditValue(Locals(), RowOf(Locals(), "n"), 2, "n + 41");
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "n"), 2), "42.000000");
    EXPECT_EQ(Locals().GetLastError(), "");

    ClickExpander(Locals(), RowOf(Locals(), "t"));
    ClickExpander(Locals(), RowOf(Locals(), "inner"));
    EditValue(Locals(), RowOf(Locals(), "x"), 2, "\"changed\"");
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "x"), 2), "changed");
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "x"), 1), "string");

    // A failing expression leaves the value and says why.
    EditValue(Locals(), RowOf(Locals(), "n"), 2, "nosuch.field");
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "n"), 2), "42.000000");
    EXPECT_NE(Locals().GetLastError().find("attempt to index"), std::string::npos) << Locals().GetLastError();
    EXPECT_NE(Frame()->GetStatusBar()->GetStatusText(0).find("Cannot set n: "), wxNOT_FOUND);
    // Escape leaves the editor without a change.
    wxRect rect;
    ASSERT_TRUE(Locals().GetSubItemRect(RowOf(Locals(), "n"), 2, rect));
    wxUIActionSimulator input;
    PumpEvents(600);
    ClickAt(input, &Locals(), wxPoint(rect.x + 10, rect.y + rect.height / 2), true);
    ASSERT_NE(Locals().GetValueEditor(), nullptr);
    TypeKeys(input, "7", 50);
    SaveScreenshot("open_values_editing");
    input.Char(WXK_ESCAPE);
    PumpEvents(200);
    EXPECT_EQ(Locals().GetValueEditor(), nullptr);
    EXPECT_EQ(Locals().GetItemText(RowOf(Locals(), "n"), 2), "42.000000");
    SaveScreenshot("open_values_changed");
    EditValue(Locals(), RowOf(Locals(), "n"), 2, "42");   // a success takes the complaint away
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(0).find("Cannot set"), wxNOT_FOUND);

    ASSERT_TRUE(m_ide.CommandToBreak(ID_DEBUG_STEP_OVER));
    EXPECT_NE(DebugTab().find("n=42 x=changed\n"), std::string::npos) << DebugTab();
}
