// The workspace tree in the IDE: its items and images, double-click, Delete and the popup.
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/CCorvelApp.h"
#include "app/CWorkspaceBar.h"
#include "editor/CLuaDoc.h"
#include "editor/CommandIds.h"
#include "editor/CLuaView.h"
#include "editor/CProjectSettingsDlg.h"
#include "editor/CTreeViewFiles.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

// Records each popup's item labels (separators as "") and chooses `answer`.
CTreeViewFiles::PopupHook SetPopupHookForTest(std::vector<std::vector<std::string>>& shown, const int& answer)
{
    // The lambda holds both arguments by reference, so the caller's vector and int must outlive
    // the hook. In return a test can change `answer` after installing the hook, and the next popup
    // is answered with the new value.
    return CTreeViewFiles::SetPopupHook([&shown, &answer](wxMenu& menu) {
        std::vector<std::string> labels;
        for (const wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->IsSeparator() ? std::string() : item->GetItemLabel().utf8_string());
        shown.push_back(labels);
        return answer;
    });
}

// Gives each test its own IDE session, as gtest builds a new fixture object per test. The helpers
// look items up in the live tree and then act on them with simulated mouse and key input, so the
// tree's own event handling is what gets tested.
class WorkspaceTree : public testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the helpers and tests can use
    // Frame() without checking it again.
    void SetUp() override { ASSERT_NE(m_ide.Frame(), nullptr); }

    CTreeViewFiles& Tree() const { return *m_ide.Frame()->GetWorkspaceBar()->GetTree(); }

    std::vector<std::string> FileItems() const
    {
        std::vector<std::string> names;
        wxTreeItemIdValue cookie;
        // The cookie carries the position of the walk from one call to the next. An invalid item
        // ends it, so a folder without files gives an empty list.
        for (wxTreeItemId item = Tree().GetFirstChild(Tree().GetScriptsItem(), cookie); item.IsOk();
             item = Tree().GetNextChild(Tree().GetScriptsItem(), cookie))
            names.push_back(Tree().GetItemText(item).utf8_string());
        return names;
    }

    wxTreeItemId FileItem(const std::string& name) const
    {
        // Gives the first child with this label, or an invalid item when none has it.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = Tree().GetFirstChild(Tree().GetScriptsItem(), cookie); item.IsOk();
             item = Tree().GetNextChild(Tree().GetScriptsItem(), cookie))
            if (Tree().GetItemText(item) == name)
                return item;
        return wxTreeItemId();
    }

    // Real mouse input at the middle of an item's label.
    void ClickItem(const wxTreeItemId& item, bool right, bool twice = false)
    {
        // An item out of view has no bounding rectangle. This call scrolls to it and expands its
        // collapsed parents as well.
        Tree().EnsureVisible(item);
        // Far enough from the previous click that the two never make a double-click.
        PumpEvents(600);
        wxRect rect;
        // `true` asks for the label alone, not the whole row. A failed assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(Tree().GetBoundingRect(item, rect, true));
        wxUIActionSimulator input;
        // The rectangle is in client coordinates while the simulator wants screen ones. A label at
        // (40, 20) of 60 by 18 is clicked at client point (70, 29).
        input.MouseMove(Tree().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
        PumpEvents(50);
        // `twice` wins over `right`: a double-click is made with the left button.
        if (twice)
            input.MouseDblClick();
        else
            input.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
        PumpEvents(200);
    }

    void PressDelete(const wxTreeItemId& item)
    {
        // The click selects the item and moves the keyboard focus to the tree; the check after it
        // keeps Delete from being sent with another item selected.
        ClickItem(item, false);
        ASSERT_EQ(Tree().GetSelection(), item);
        wxUIActionSimulator input;
        input.Char(WXK_DELETE);
        PumpEvents(200);
    }

    CIdeSession m_ide;
};

}   // namespace

TEST_F(WorkspaceTree, FollowsTheProjectAndIsDisabledWithoutOne)
{
    EXPECT_FALSE(Tree().IsEnabled());
    ASSERT_TRUE(m_ide.NewProject("Demo"));
    EXPECT_TRUE(Tree().IsEnabled());
    ASSERT_TRUE(Tree().GetProjectItem().IsOk());
    EXPECT_EQ(Tree().GetItemText(Tree().GetProjectItem()), "Project 'Demo'");
    EXPECT_EQ(Tree().GetItemText(Tree().GetScriptsItem()), "Lua scripts");
    EXPECT_EQ(Tree().GetItemParent(Tree().GetScriptsItem()), Tree().GetProjectItem());
    EXPECT_FALSE(Tree().IsExpanded(Tree().GetProjectItem()));
    EXPECT_FALSE(Tree().IsExpanded(Tree().GetScriptsItem()));
    EXPECT_EQ(Tree().GetItemImage(Tree().GetProjectItem()), CTreeViewFiles::IMAGE_PROJECT);
    EXPECT_EQ(Tree().GetItemImage(Tree().GetScriptsItem()), CTreeViewFiles::IMAGE_FOLDER);
    EXPECT_EQ(Tree().GetImageList()->GetImageCount(), 5);

    for (const char* name : {"c.lua", "a.lua", "b.lua"})
        m_ide.AddFile(name, "x = 1\n");
    // Items keep the order of adding and are not sorted, so a.lua is entry 1 of the project's file
    // list, which the pointer comparison below relies on.
    EXPECT_EQ(FileItems(), (std::vector<std::string>{"c.lua", "a.lua", "b.lua"}));
    EXPECT_EQ(Tree().GetItemImage(FileItem("a.lua")), CTreeViewFiles::IMAGE_FILE);
    EXPECT_EQ(Tree().GetEntry(FileItem("a.lua")), m_ide.Frame()->GetProject().GetFiles()[1].get());

    m_ide.Frame()->RunCommand(ID_FILE_CLOSE_PROJECT);
    PumpEvents(50);
    EXPECT_FALSE(Tree().IsEnabled());
    // The count covers folder and project items too, so zero means the whole tree was emptied, not
    // just its files.
    EXPECT_EQ(Tree().GetCount(), 0u);
}

TEST_F(WorkspaceTree, TheFolderImageFollowsExpandingAndCollapsing)
{
    ASSERT_TRUE(m_ide.NewProject("Demo"));
    m_ide.AddFile("main.lua", "x = 1\n");
    // The project item has to come first: clicking the scripts item makes ClickItem expand the
    // project item to show it, and a double-click on the project item would then collapse it.
    ClickItem(Tree().GetProjectItem(), false, true);
    ASSERT_TRUE(Tree().IsExpanded(Tree().GetProjectItem()));
    ClickItem(Tree().GetScriptsItem(), false, true);
    ASSERT_TRUE(Tree().IsExpanded(Tree().GetScriptsItem()));
    // Both states are checked because the click leaves the item selected, and a selected item is
    // drawn with its own image.
    EXPECT_EQ(Tree().GetItemImage(Tree().GetScriptsItem(), wxTreeItemIcon_Normal), CTreeViewFiles::IMAGE_FOLDER_OPEN);
    EXPECT_EQ(Tree().GetItemImage(Tree().GetScriptsItem(), wxTreeItemIcon_Selected), CTreeViewFiles::IMAGE_FOLDER_OPEN);
    SaveScreenshot("panes_tree_expanded");
    ClickItem(Tree().GetScriptsItem(), false, true);
    EXPECT_FALSE(Tree().IsExpanded(Tree().GetScriptsItem()));
    EXPECT_EQ(Tree().GetItemImage(Tree().GetScriptsItem(), wxTreeItemIcon_Normal), CTreeViewFiles::IMAGE_FOLDER);
    EXPECT_EQ(Tree().GetItemImage(Tree().GetScriptsItem(), wxTreeItemIcon_Selected), CTreeViewFiles::IMAGE_FOLDER);
}

TEST_F(WorkspaceTree, DoubleClickOpensAFileOnceAndActivatesItAgain)
{
    ASSERT_TRUE(m_ide.NewProject("Demo"));
    CProjectFile* first = m_ide.AddFile("first.lua", "a = 1\n");
    CProjectFile* second = m_ide.AddFile("second.lua", "b = 2\n");
    Tree().ExpandAll();
    // Counts are compared with this starting value, so documents already open do not matter: two
    // files opened give before + 2, and activating the first again adds none.
    const size_t before = wxGetApp().GetLuaDocuments().size();
    ClickItem(FileItem("first.lua"), false, true);
    ClickItem(FileItem("second.lua"), false, true);
    ASSERT_NE(wxGetApp().FindFileView(first), nullptr);
    ASSERT_NE(wxGetApp().FindFileView(second), nullptr);
    EXPECT_EQ(GetActiveLuaView(), wxGetApp().FindFileView(second));

    ClickItem(FileItem("first.lua"), false, true);
    EXPECT_EQ(GetActiveLuaView(), wxGetApp().FindFileView(first));
    EXPECT_EQ(wxGetApp().GetLuaDocuments().size(), before + 2);

    // The project and folder items open nothing.
    ClickItem(Tree().GetScriptsItem(), false, true);
    EXPECT_EQ(wxGetApp().GetLuaDocuments().size(), before + 2);
}

TEST_F(WorkspaceTree, DeleteRemovesAFileFromTheProjectOnly)
{
    ASSERT_TRUE(m_ide.NewProject("Demo"));
    m_ide.AddFile("keep.lua", "a = 1\n");
    CProjectFile* gone = m_ide.AddFile("gone.lua", "b = 2\n");
    // Copied while the entry is still in the project; the checks after the removal go by path and
    // no longer touch its contents.
    const std::string path = gone->GetPath();
    // Saving first leaves the project unmodified, so the flag checked below can only come from a
    // Delete.
    m_ide.Frame()->GetProject().SaveProject();
    Tree().ExpandAll();
    ClickItem(FileItem("gone.lua"), false, true);
    ASSERT_NE(wxGetApp().FindFileView(gone), nullptr);
    const size_t documents = wxGetApp().GetLuaDocuments().size();

    // Delete on the project and folder items must change nothing: both files stay listed and the
    // project stays unmodified.
    PressDelete(Tree().GetProjectItem());
    PressDelete(Tree().GetScriptsItem());
    EXPECT_EQ(FileItems(), (std::vector<std::string>{"keep.lua", "gone.lua"}));
    EXPECT_FALSE(m_ide.Frame()->GetProject().IsModified());

    PressDelete(FileItem("gone.lua"));
    EXPECT_EQ(FileItems(), std::vector<std::string>{"keep.lua"});
    EXPECT_EQ(m_ide.Frame()->GetProject().FindFile(path), nullptr);
    EXPECT_EQ(m_ide.Frame()->GetProject().GetFiles().size(), 1u);
    EXPECT_TRUE(m_ide.Frame()->GetProject().IsModified());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(wxGetApp().GetLuaDocuments().size(), documents) << "the editor of the removed file stays open";
}

TEST_F(WorkspaceTree, OnlyTheProjectItemHasThePopupAndItsSettingsCommandWorks)
{
    ASSERT_TRUE(m_ide.NewProject("Demo"));
    m_ide.AddFile("main.lua", "a = 1\n");
    Tree().ExpandAll();
    std::vector<std::vector<std::string>> shown;
    // The first popup closes without a choice; the hook reads this variable each time, so setting
    // it later picks a command.
    int answer = wxID_NONE;
    CTreeViewFiles::PopupHook previous = SetPopupHookForTest(shown, answer);

    ClickItem(Tree().GetScriptsItem(), true);
    ClickItem(FileItem("main.lua"), true);
    EXPECT_TRUE(shown.empty());

    ClickItem(Tree().GetProjectItem(), true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Add &files to project", "", "&Settings\tAlt+F7"}));

    std::vector<std::string> dialogOutput;
    // Only the settings dialog is answered here. For any other dialog the hook returns false and
    // leaves `result` alone.
    ModalDialogHook before = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* settings = dynamic_cast<CProjectSettingsDlg*>(&dialog);
        if (settings == nullptr)
            return false;
        // Copies the controls into the m_str members, so the values compared below are those the
        // dialog shows.
        settings->TransferDataFromWindow();
        dialogOutput = {settings->m_strIntermediateDir, settings->m_strOutputDir, settings->m_strPrefix};
        result = wxID_CANCEL;
        return true;
    });
    answer = WxIdOf(ID_PROJECT_SETTINGS);
    ClickItem(Tree().GetProjectItem(), true);
    // Both hooks refer to locals of this test and must be gone before it returns.
    SetModalDialogHook(before);
    CTreeViewFiles::SetPopupHook(previous);
    EXPECT_EQ(dialogOutput, (std::vector<std::string>{"Intermediate", "Output", "Demo"}));
}
