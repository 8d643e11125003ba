// A project file whose name is not UTF-8 (a name the file system and the CLI take): the IDE
// shows it decoded, opens it from the workspace, saves it back under its own bytes, reopens it
// from the recent files, stops in it and leads to it from a build message. A wx assert on the
// way fails the case.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <wx/docview.h>
#include <wx/uiaction.h>

#include "app/CCallStackBar.h"
#include "app/CCorvelApp.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "app/CWorkspaceBar.h"
#include "editor/CLuaView.h"
#include "editor/CTreeViewFiles.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

const std::string kName = "bad\xff\xfe.lua";
// The same name as the workspace and the title show it: the bytes in the single-byte code page.
const wxString kShown = wxString::FromUTF8("bad\xc3\xbf\xc3\xbe.lua");

class NonUtf8FileName : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_ide.Frame(), nullptr);
        ASSERT_TRUE(m_ide.NewProject("Demo"));
        m_pEntry = m_ide.AddFile(kName, "x = 1\ny = 2\n");
        ASSERT_NE(m_pEntry, nullptr);
    }

    CTreeViewFiles& Tree() const { return *m_ide.Frame()->GetWorkspaceBar()->GetTree(); }
    std::string Path() const { return m_ide.Frame()->GetProject().GetProjectDir() + "/" + kName; }

    // The names of the files in the project's directory.
    std::set<std::string> DirectoryNames() const
    {
        std::set<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(m_ide.Frame()->GetProject().GetProjectDir()))
            names.insert(item.path().filename().string());
        return names;
    }

    // A real double-click on the file's item in the workspace.
    void DoubleClickItem()
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId item = Tree().GetFirstChild(Tree().GetScriptsItem(), cookie);
        ASSERT_TRUE(item.IsOk());
        EXPECT_EQ(Tree().GetItemText(item), kShown);
        Tree().ExpandAll();
        Tree().EnsureVisible(item);
        PumpEvents(100);
        wxRect rect;
        ASSERT_TRUE(Tree().GetBoundingRect(item, rect, true));
        wxUIActionSimulator input;
        input.MouseMove(Tree().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
        PumpEvents(50);
        input.MouseDblClick();
        PumpEvents(200);
    }

    CIdeSession m_ide;
    CProjectFile* m_pEntry = nullptr;
};

}   // namespace

TEST_F(NonUtf8FileName, OpensFromTheWorkspaceAndSavesUnderItsOwnBytes)
{
    DoubleClickItem();
    CLuaView* view = wxGetApp().FindFileView(m_pEntry);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetActiveLuaView(), view);
    EXPECT_EQ(view->GetDocument()->GetUserReadableName(), kShown);
    EXPECT_TRUE(m_ide.Frame()->GetTitle().EndsWith("[" + kShown + "]"));
    EXPECT_EQ(view->GetEditor().GetBytes(), "x = 1\ny = 2\n");

    view->GetEditor().GetControl()->SetFocus();
    PumpEvents(50);
    wxUIActionSimulator input;
    input.Text("z=3");
    input.Char(WXK_RETURN);
    PumpEvents(100);
    ASSERT_TRUE(view->GetDocument()->IsModified());
    input.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !view->GetDocument()->IsModified(); }, 3000));
    EXPECT_EQ(ReadFileBytes(Path()), "z=3\nx = 1\ny = 2\n");
    EXPECT_EQ(DirectoryNames(), (std::set<std::string>{"Demo.lpr", kName}));

    // The recent files keep a form of the name that reopens the same file.
    view->CloseFrame();
    PumpEvents(50);
    ASSERT_EQ(wxGetApp().FindFileView(m_pEntry), nullptr);
    const wxMenuItem* item = m_ide.Frame()->GetMenuBar()->FindItem(wxID_FILE1);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetItemLabelText().EndsWith(kShown)) << item->GetItemLabelText();
    wxCommandEvent recent(wxEVT_MENU, wxID_FILE1);
    m_ide.Frame()->ProcessWindowEvent(recent);
    PumpEvents(50);
    view = wxGetApp().FindFileView(m_pEntry);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEditor().GetBytes(), "z=3\nx = 1\ny = 2\n");
    EXPECT_EQ(m_ide.Boxes().Texts(), std::vector<std::string>{});
}

TEST_F(NonUtf8FileName, ARunStopsInItAtItsLine)
{
    m_pEntry->AddBreakpoint(2);
    ASSERT_TRUE(m_ide.GoToBreak());
    CLuaView* view = wxGetApp().FindFileView(m_pEntry);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetActiveLuaView(), view);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 2);
    EXPECT_EQ(view->GetDocument()->GetUserReadableName(), kShown);
    const wxString row = m_ide.Frame()->GetCallStackBar()->GetStackView()->GetEditor().GetControl()->GetLine(0);
    EXPECT_TRUE(row.Contains(kShown)) << row;
    EXPECT_EQ(m_ide.Boxes().Texts(), std::vector<std::string>{});
}

TEST_F(NonUtf8FileName, AMessageNamesItAsTheWorkspaceShowsIt)
{
    std::filesystem::remove(Path());
    DoubleClickItem();
    EXPECT_EQ(wxGetApp().FindFileView(m_pEntry), nullptr);
    ASSERT_EQ(m_ide.Boxes().Texts().size(), 1u);
    EXPECT_NE(m_ide.Boxes().Texts()[0].find(kShown.utf8_string()), std::string::npos) << m_ide.Boxes().Texts()[0];
}

// The Build tab keeps the message's bytes, so the line it names is found by them.
TEST_F(NonUtf8FileName, ABuildMessageLeadsToItsLine)
{
    WriteFileBytes(Path(), "x = 1\ny = = 2\n");
    m_ide.Frame()->RunCommand(ID_BUILD_BUILD);
    COutputBar& output = *m_ide.Frame()->GetOutputBar();
    output.FlushPending();
    const CLuaEditor& build = output.GetTabView(COutputBar::TAB_BUILD)->GetEditor();
    int message = 0;
    for (int line = 1; line <= build.GetControl()->GetLineCount() && message == 0; ++line)
        if (build.GetLine(line).find(kName + ":2:") != std::string::npos)
            message = line;
    ASSERT_NE(message, 0) << build.GetControl()->GetText();
    ASSERT_TRUE(output.GoToMessage(build.GetLine(message)));
    PumpEvents(50);
    CLuaView* view = wxGetApp().FindFileView(m_pEntry);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetActiveLuaView(), view);
    EXPECT_EQ(view->GetEditor().GetCurrentMarkerLine(), 2);
}
