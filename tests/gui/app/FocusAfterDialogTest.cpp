// After a dialog the keyboard is in the editor of the document in front: File > Open Project,
// File > Open and the About box driven by keys, then the arrow keys move that editor's caret. Run with and
// without a window manager (the ".openbox" cases).
#include <functional>

#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "support/IdeFixture.h"

namespace {

class FocusAfterDialogTest : public CIdeTest {
protected:
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }

    // Answers the next file dialog with `path` while `open` runs, then checks that Down and
    // Right move the caret of the active editor (whose text is two lines) to line 2, column 2.
    void ExpectArrowsMoveTheActiveEditor(const std::string& path, const std::function<void()>& open)
    {
        FileDialogHook previous = SetFileDialogHook([path](const CFileDialogRequest&, wxArrayString& paths) {
            paths.push_back(wxString::FromUTF8(path));
            return true;
        });
        m_pFrame->Raise();
        PumpEvents(100);
        open();
        PumpEvents(300);
        SetFileDialogHook(previous);
        CLuaView* view = GetActiveLuaView();
        ASSERT_NE(view, nullptr);
        CLuaEditor& editor = view->GetEditor();
        if (editor.GetBytes().empty())
            editor.SetBytes("ab\ncd\n");
        editor.GetControl()->GotoPos(0);
        Key(WXK_DOWN);
        Key(WXK_RIGHT);
        EXPECT_EQ(editor.GetControl()->GetCurrentPos(), 4) << "the keys did not reach the editor";
    }

    wxUIActionSimulator m_sim;
};

TEST_F(FocusAfterDialogTest, OpenProjectByTheMenuLeavesTheKeysInTheEditor)
{
    const std::string project = MakeProject("Focus");
    ASSERT_TRUE(Start());
    CMessageBoxAnswers answers;
    ExpectArrowsMoveTheActiveEditor(project, [&] {
        Key('f', wxMOD_ALT);
        Key('p');   // Open Project... comes before Print...
        Key(WXK_RETURN);
        WaitUntil([&] { return m_pFrame->GetMode() == 1; }, 3000);
    });
    EXPECT_EQ(m_pFrame->GetMode(), 1);
    EXPECT_TRUE(answers.Texts().empty());
}

TEST_F(FocusAfterDialogTest, OpenFileByCtrlOLeavesTheKeysInItsEditor)
{
    const std::string path = m_dir.File("two.lua");
    WriteFileBytes(path, "ab\ncd\n");
    ASSERT_TRUE(Start());
    ExpectArrowsMoveTheActiveEditor(path, [&] { Key('o', wxMOD_CONTROL); });
    ASSERT_NE(GetActiveLuaView(), nullptr);
    EXPECT_EQ(GetActiveLuaView()->GetDocument()->GetFilename(), wxString::FromUTF8(path));
}

TEST_F(FocusAfterDialogTest, AboutBoxClosedByEscapeLeavesTheKeysInTheEditor)
{
    ASSERT_TRUE(Start());
    bool shown = false;
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
        shown = true;
        dialog.CallAfter([this] { m_sim.Char(WXK_ESCAPE); });
        return false;   // the real box, closed by the key
    });
    ExpectArrowsMoveTheActiveEditor("", [&] { Key('h', wxMOD_ALT); Key('a'); });
    SetModalDialogHook(previous);
    EXPECT_TRUE(shown);
}

}  // namespace
