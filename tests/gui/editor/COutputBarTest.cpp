// The output pane and its text panes: tabs and pane ids, read-only writing, batched text kept
// in order, and the double-click jump from a message line.
#include <memory>
#include <vector>

#include <wx/uiaction.h>

#include "EditorFixture.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "editor/ScintillaMessages.h"

using namespace Sci;

namespace {
enum { SCI_GETCONTROLCHARSYMBOL = 2389 };

std::string PaneText(CScintillaView* view)
{
    return view->GetEditor().GetBytes();
}

// A tab's text pane as it is: the tab's page, or the pane on it (the Debug tab's page holds the
// input field too).
CScintillaView* RawView(COutputBar& bar, int tab)
{
    wxWindow* page = bar.GetView(tab);
    if (auto* view = dynamic_cast<CScintillaView*>(page))
        return view;
    for (wxWindow* child : page->GetChildren())
        if (auto* view = dynamic_cast<CScintillaView*>(child))
            return view;
    return nullptr;
}
} // namespace

class COutputBarTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        m_nFirstId = CScintillaView::PeekNextPaneId();
        m_pBar = new COutputBar;
        ASSERT_TRUE(m_pBar->Create(m_pFrame, 103, "Output", wxSize(300, 100), CBRS_ALIGN_BOTTOM));
        m_pFrame->DockSizeBar(m_pBar);
        m_pFrame->UpdateLayout();
        PumpEvents(50);
    }

    // A real double-click on a 1-based line of a tab.
    void DoubleClickLine(int tab, int line)
    {
        m_pBar->ActivateTab(tab);
        PumpEvents(30);
        CLuaEditor& editor = m_pBar->GetTabView(tab)->GetEditor();
        // The line in view, as a user scrolls to it (the Debug tab shows fewer lines above its
        // input field).
        editor.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uintptr_t>(line - 1));
        PumpEvents(30);
        const int position = static_cast<int>(editor.Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line - 1)));
        wxPoint point = editor.GetControl()->PointFromPosition(position);
        point.x += 3;
        point.y += 3;
        wxUIActionSimulator sim;
        sim.MouseMove(editor.GetControl()->ClientToScreen(point));
        PumpEvents(30);
        sim.MouseDblClick();
        PumpEvents(100);
    }

    COutputBar* m_pBar = nullptr;
    int m_nFirstId = 0;
};

TEST_F(COutputBarTest, ThreeTabsOfPanesWithIdsInCreationOrder)
{
    ASSERT_EQ(m_pBar->GetViewCount(), 3);
    const char* const labels[] = {"Build", "Debug", "Find in Files"};
    for (int tab = 0; tab < 3; ++tab) {
        CScintillaView* view = m_pBar->GetTabView(tab);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetEditorId(), m_nFirstId + tab);
        EXPECT_EQ(view->GetEditor().GetControl()->GetId(), m_nFirstId + tab);
        EXPECT_EQ(view->GetEditor().Call(SCI_GETMARGINWIDTHN, 1), 0) << "symbol margin hidden";
        auto* notebook = dynamic_cast<wxNotebook*>(m_pBar->GetTabParent());
        EXPECT_EQ(notebook->GetPageText(static_cast<size_t>(tab)), labels[tab]);
    }
    EXPECT_EQ(m_pBar->GetTabView(3), nullptr);
    m_pBar->ActivateTab(1);
    EXPECT_EQ(m_pBar->GetActiveIndex(), 1);
}

TEST_F(COutputBarTest, PanesAreReadOnlyAndShowTheEndOfTheirText)
{
    CScintillaView* view = m_pBar->GetTabView(0);
    view->ClearText();
    EXPECT_EQ(PaneText(view), "");
    EXPECT_NE(view->GetEditor().Call(SCI_GETREADONLY), 0);
    view->AppendText("first line\n");
    view->AppendText("second line\n");
    EXPECT_EQ(PaneText(view), "first line\nsecond line\n");
    EXPECT_EQ(view->GetEditor().Call(SCI_GETCURRENTPOS), view->GetEditor().Call(SCI_GETLENGTH));
    view->GetEditor().Call(SCI_GOTOPOS, 0);
    view->GetEditor().Call(SCI_REPLACESEL, 0, reinterpret_cast<intptr_t>("typed"));
    EXPECT_EQ(PaneText(view), "first line\nsecond line\n") << "typing changes nothing";
    view->GetEditor().SelectAll();
    EXPECT_TRUE(view->GetEditor().HasSelection());
    view->ClearText();
    EXPECT_EQ(PaneText(view), "");
    EXPECT_NE(view->GetEditor().Call(SCI_GETREADONLY), 0);
}

TEST_F(COutputBarTest, QueuedTextArrivesInOrderAndClearDropsIt)
{
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "output " + std::to_string(i) + "\n";
        m_pBar->AppendTabText(1, line);
        expected += line;
    }
    // The raw view: GetTabView would write the queued text at once.
    auto* view = RawView(*m_pBar, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return PaneText(view) == expected; }, 3000)) << "painted without being asked";
    EXPECT_EQ(view->GetEditor().GetCurrentLine(), 20001);

    m_pBar->AppendTabText(1, "dropped\n");
    m_pBar->ClearTab(1);
    m_pBar->AppendTabText(1, "kept\n");
    EXPECT_EQ(PaneText(m_pBar->GetTabView(1)), "kept\n");
    EXPECT_EQ(PaneText(m_pBar->GetTabView(0)), "");
}

// A flood of output reaches the pane in turns of at most half a megabyte, each ending at a line
// end, so the window is served between them.
TEST_F(COutputBarTest, AFloodIsWrittenInBoundedTurnsCutAtLineEnds)
{
    auto* view = RawView(*m_pBar, 1);
    ASSERT_NE(view, nullptr);
    std::string flood;
    for (int i = 0; flood.size() < 3 * 1024 * 1024; ++i)
        flood += "a line of the flood, number " + std::to_string(i) + "\n";
    PumpEvents(60);
    m_pBar->AppendTabText(1, "prompt> ");
    EXPECT_TRUE(WaitUntil([&] { return PaneText(view) == "prompt> "; }, 1000));

    wxStyledTextCtrl* control = view->GetEditor().GetControl();
    view->GetEditor().Call(SCI_SETMODEVENTMASK, 0x1); // SC_MOD_INSERTTEXT
    auto inserts = std::make_shared<std::vector<int>>();
    control->Bind(wxEVT_STC_MODIFIED, [control, inserts](wxStyledTextEvent& event) {
        inserts->push_back(event.GetLength());
        EXPECT_EQ(control->GetCharAt(event.GetPosition() + event.GetLength() - 1), '\n');
    });
    std::string expected = "prompt> ";
    for (size_t at = 0; at < flood.size(); at += 64 * 1024) {
        const std::string part = flood.substr(at, 64 * 1024); // parts end anywhere in a line
        m_pBar->AppendTabText(1, part);
    }
    expected += flood;
    EXPECT_TRUE(WaitUntil([&] { return static_cast<size_t>(view->GetEditor().Call(SCI_GETLENGTH)) == expected.size(); },
                          5000));
    view->GetEditor().Call(SCI_SETMODEVENTMASK, 0);
    EXPECT_EQ(PaneText(view), expected);
    EXPECT_GE(inserts->size(), 6u);
    for (int length : *inserts)
        EXPECT_LE(length, 512 * 1024);
}

// A program's output may hold NUL bytes: every byte reaches the pane, which shows a NUL as it
// shows any control character (its mnemonic), on the line it was written in.
TEST_F(COutputBarTest, TextWithNulBytesReachesThePaneWhole)
{
    const std::string text("a\0b\n\0\0\nend", 10);
    m_pBar->AppendTabText(1, text.substr(0, 5));
    m_pBar->AppendTabText(1, text.substr(5));
    CScintillaView* view = m_pBar->GetTabView(1);
    EXPECT_EQ(PaneText(view), text);
    EXPECT_EQ(view->GetEditor().Call(SCI_GETLINECOUNT), 3);
    EXPECT_EQ(view->GetEditor().Call(SCI_GETCONTROLCHARSYMBOL), 0);
}

TEST_F(COutputBarTest, DoubleClickOnAMessageLineShowsItsSourceLine)
{
    m_pBar->AppendTabText(0, "------ Build started: Project: demo ------\n");
    m_pBar->AppendTabText(0, "luac: /tmp/demo/main.lua:3: '=' expected near 'x'\n");
    m_pBar->AppendTabText(0, "\n");
    m_pBar->AppendTabText(0, "luac: other.lua:12: unexpected symbol");
    m_pBar->AppendTabText(1, "/tmp/demo/lib.lua:7: attempt to call a nil value\n");
    m_pBar->AppendTabText(1, "stack traceback:\n");
    m_pBar->AppendTabText(1, "1:  /tmp/demo/lib.lua:7: in function f\n");
    m_pBar->AppendTabText(1, "Stopped at an error: /tmp/demo/lib.lua:9: boom\n");
    m_pBar->AppendTabText(2, "/tmp/demo/main.lua:5: found\n");
    m_pBar->FlushPending();

    const struct {
        int tab;
        int line;
        const char* file; // null: no jump to a source file
        int number;
    } cases[] = {
        {0, 1, nullptr, 0},
        {0, 2, "/tmp/demo/main.lua", 3},
        {0, 3, nullptr, 0},
        {0, 4, "other.lua", 12},
        {1, 1, "/tmp/demo/lib.lua", 7},
        {1, 2, nullptr, 0},
        {1, 3, nullptr, 0},
        {1, 4, "/tmp/demo/lib.lua", 9},
        {2, 1, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " line " << c.line);
        m_host.jumps.clear();
        DoubleClickLine(c.tab, c.line);
        if (c.file == nullptr) {
            // Banner and traceback lines may name a "file" that no project lists.
            for (const auto& jump : m_host.jumps)
                EXPECT_TRUE(jump.first != "/tmp/demo/main.lua" && jump.first != "/tmp/demo/lib.lua") << jump.first;
        } else {
            ASSERT_EQ(m_host.jumps.size(), 1u);
            EXPECT_EQ(m_host.jumps[0].first, c.file);
            EXPECT_EQ(m_host.jumps[0].second, c.number);
        }
    }
}
