// The whole IDE by keys and mouse: Ctrl+S and the saves before a build ask before overwriting a
// file another program replaced, and a project entry that names a directory is listed, built
// and opened as one.
#include <filesystem>

#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "app/CWorkspaceBar.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaView.h"
#include "editor/CTreeViewFiles.h"
#include "editor/CommandIds.h"
#include "project/CProjectFile.h"
#include "project/LprBytes.h"
#include "support/IdeFixture.h"

namespace {

// Fixture for tests that drive the running IDE. FileItem() finds a project entry's row by its
// label and DoubleClick() opens it with real mouse events, while BuildText() reads back what the
// build printed. The helpers use m_pFrame without a check, so each test asserts Start() before
// calling them.
class IdeSaveAndEntriesTest : public CIdeTest {
protected:
    CTreeViewFiles& Tree() const { return *m_pFrame->GetWorkspaceBar()->GetTree(); }

    wxTreeItemId FileItem(const std::string& label) const
    {
        // The cookie keeps the place between GetFirstChild() and GetNextChild(), so both calls
        // must share it. Only direct children of the scripts item are visited.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = Tree().GetFirstChild(Tree().GetScriptsItem(), cookie); item.IsOk();
             item = Tree().GetNextChild(Tree().GetScriptsItem(), cookie))
            if (Tree().GetItemText(item).utf8_string() == label)
                return item;
        // An invalid item means no match. Labels are compared whole, so asking for ".." would not
        // find ".. (directory)".
        return wxTreeItemId();
    }

    void DoubleClick(const wxTreeItemId& item)
    {
        // GetBoundingRect() fails for an item that is not visible, so the row is brought into view
        // first.
        Tree().EnsureVisible(item);
        // The pause also separates this double-click from one made just before, so that their
        // presses are not counted as one series.
        PumpEvents(600);
        wxRect rect;
        // With true the rectangle covers only the label, so its middle is on the text. A failed
        // assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(Tree().GetBoundingRect(item, rect, true));
        wxUIActionSimulator input;
        input.MouseMove(Tree().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
        PumpEvents(50);
        input.MouseDblClick();
        PumpEvents(200);
    }

    std::string BuildText() { return m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD)->GetEditor().GetBytes(); }
};

} // namespace

TEST_F(IdeSaveAndEntriesTest, CtrlSAndTheBuildAskBeforeOverwritingAReplacedFile)
{
    ASSERT_TRUE(Start());
    const std::string lpr = MakeProject("demo", false);
    const std::string path = m_dir.File("main.lua");
    WriteFileBytes(path, "x = 1\n");
    ASSERT_TRUE(OpenProject(lpr));
    m_pFrame->GetProject().AddFile(path);
    CProjectFile* entry = m_pFrame->GetProject().FindFile(path);
    ASSERT_NE(entry, nullptr);
    CLuaView* view = wxGetApp().OpenFileView(entry);
    ASSERT_NE(view, nullptr);
    view->Activate();
    PumpEvents(100);
    // Simulated keys go to whichever window has the focus, so the editor must have it before
    // anything is typed.
    view->GetEditor().GetControl()->SetFocus();
    PumpEvents(50);

    // Another program replaces the file while the window stays where it is.
    WriteFileBytes(path + ".tmp", "x = 2\n");
    // The rename puts a different file at the same path in one step, while the open document still
    // holds "x = 1".
    std::filesystem::rename(path + ".tmp", path);
    wxUIActionSimulator sim;
    // The caret is at the start of the text, so the document becomes "yx = 1\n", which the last
    // save must write.
    sim.Text("y");
    PumpEvents(100);
    ASSERT_TRUE(view->GetDocument()->IsModified());

    CMessageBoxAnswers answers(wxNO);
    sim.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !answers.Texts().empty(); }, 10000));
    PumpEvents(100);
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{path + " was changed by another program. Overwrite it?"});
    // Answering No must lose neither side: the edit stays unsaved and the other program's text
    // stays on disk.
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(ReadFileBytes(path), "x = 2\n");

    // The build saves the modified document first, so the same question comes again and this time
    // gets Yes.
    answers.Queue(wxYES);
    m_pFrame->RunCommand(ID_BUILD_BUILD);
    ASSERT_TRUE(WaitUntil([&] { return BuildText().find("Link complete") != std::string::npos; }, 5000))
        << BuildText();
    // One box from Ctrl+S and one from the build: a single build does not ask twice.
    EXPECT_EQ(answers.Texts().size(), 2u);
    EXPECT_EQ(ReadFileBytes(path), "yx = 1\n");
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

TEST_F(IdeSaveAndEntriesTest, AnEntryNamingADirectoryIsListedBuiltAndOpenedAsOne)
{
    ASSERT_TRUE(Start());
    const std::string lpr = MakeProject("demo", false);
    WriteFileBytes(m_dir.File("a.lua"), "x = 1\n");
    // The project file is rewritten before it is opened, so the IDE reads ".." as an ordinary
    // entry beside a.lua.
    WriteFileBytes(lpr, LprHeader(lpr, "Output", "Intermediate", "demo", 0, 2) + LprRecord(".\\a.lua", 0, 0, {}) +
                            LprRecord("..", 0, 0, {}));
    ASSERT_TRUE(OpenProject(lpr));
    Tree().ExpandAll();
    PumpEvents(50);
    const wxTreeItemId item = FileItem(".. (directory)");
    ASSERT_TRUE(item.IsOk());
    // The entry ".." is taken relative to the project's directory: for a project in /tmp/demo the
    // messages name /tmp.
    const std::string parent = std::filesystem::path(m_dir.Path()).parent_path().string();

    m_pFrame->RunCommand(ID_BUILD_BUILD);
    PumpEvents(100);
    EXPECT_NE(BuildText().find("Cannot build: the project entry \"..\" names the directory " + parent +
                               ", not a file; remove it from the project\n"),
              std::string::npos)
        << BuildText();

    // Counted before the double-click, so the checks below hold whatever number of documents is
    // already open.
    const size_t documents = wxGetApp().GetLuaDocuments().size();
    CMessageBoxAnswers answers;
    DoubleClick(item);
    ASSERT_TRUE(WaitUntil([&] { return !answers.Texts().empty(); }, 10000));
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Cannot open the project entry \"..\": it names the directory " +
                                                        parent + ", not a file."});
    EXPECT_EQ(wxGetApp().GetLuaDocuments().size(), documents);

    // The file beside it still opens.
    DoubleClick(FileItem("a.lua"));
    EXPECT_TRUE(WaitUntil([&] { return wxGetApp().GetLuaDocuments().size() == documents + 1; }, 10000));
    // Still the one box from the directory entry: opening a.lua raised none.
    EXPECT_EQ(answers.Texts().size(), 1u);
}
