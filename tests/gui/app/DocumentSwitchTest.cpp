// The open documents by real key presses: Ctrl+Tab and Ctrl+Shift+Tab in the order they were
// last in front (a walk while Ctrl is held), Ctrl+PgDn and Ctrl+PgUp in tab order, and the
// Window menu's numbered list with the document in front checked.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "support/IdeFixture.h"

namespace {

class DocumentSwitchTest : public CIdeTest {
protected:
    // Starts the IDE, closes its empty start document and opens a.lua, b.lua and c.lua in
    // that order.
    bool StartWithThreeDocuments()
    {
        if (!Start())
            return false;
        m_pFrame->RunCommand(ID_FILE_CLOSE);
        PumpEvents(50);
        for (const char* name : {"a.lua", "b.lua", "c.lua"}) {
            WriteFileBytes(m_dir.File(name), "-- " + std::string(name) + "\n");
            if (wxGetApp().GetDocManager()->CreateDocument(wxString::FromUTF8(m_dir.File(name)), wxDOC_SILENT) == nullptr)
                return false;
            PumpEvents(100);
        }
        return Active() == "c.lua";
    }

    std::string Active()
    {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr ? wxFileName(view->GetDocument()->GetFilename()).GetFullName().utf8_string() : "";
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(120);
    }

    // The Window menu's document items: label and check mark, in order.
    std::vector<std::string> WindowList()
    {
        std::vector<std::string> items;
        wxMenuBar* bar = m_pFrame->GetMenuBar();
        const int position = bar->FindMenu("Window");
        if (position == wxNOT_FOUND)
            return items;
        for (wxMenuItem* item : bar->GetMenu(static_cast<size_t>(position))->GetMenuItems())
            if (item->IsCheckable())
                items.push_back(item->GetItemLabel().utf8_string() + (item->IsChecked() ? " [x]" : ""));
        return items;
    }

    wxUIActionSimulator m_sim;
};

TEST_F(DocumentSwitchTest, CtrlTabGoesByRecentUseAndAHeldCtrlWalksOn)
{
    ASSERT_TRUE(StartWithThreeDocuments());
    m_pFrame->Raise();
    PumpEvents(100);
    struct Step { const char* what; int modifiers; const char* expected; };
    const Step steps[] = {
        {"Ctrl+Tab back to the one before", wxMOD_CONTROL, "b.lua"},
        {"Ctrl+Tab again returns", wxMOD_CONTROL, "c.lua"},
        {"Ctrl+Shift+Tab to the oldest", wxMOD_CONTROL | wxMOD_SHIFT, "a.lua"},
        {"Ctrl+Tab back to the one before", wxMOD_CONTROL, "c.lua"},
    };
    for (const Step& step : steps) {
        Key(WXK_TAB, step.modifiers);
        EXPECT_EQ(Active(), step.expected) << step.what;
    }

    // Recent order now c, a, b: held Ctrl with two Tabs goes past a to b, which becomes the
    // most recent once Ctrl is let go.
    m_sim.KeyDown(WXK_CONTROL);
    PumpEvents(50);
    Key(WXK_TAB);
    EXPECT_EQ(Active(), "a.lua");
    Key(WXK_TAB);
    EXPECT_EQ(Active(), "b.lua");
    m_sim.KeyUp(WXK_CONTROL);
    PumpEvents(150);
    Key(WXK_TAB, wxMOD_CONTROL);
    EXPECT_EQ(Active(), "c.lua");

    // The keys typed next go to the document now in front.
    Key('q');
    ASSERT_NE(GetActiveLuaView(), nullptr);
    EXPECT_EQ(GetActiveLuaView()->GetEditor().GetBytes(), "q-- c.lua\n");
}

TEST_F(DocumentSwitchTest, CtrlPageDownAndUpGoByTabsAndWrap)
{
    ASSERT_TRUE(StartWithThreeDocuments());
    m_pFrame->Raise();
    PumpEvents(100);
    struct Step { int key; const char* expected; };
    const Step steps[] = {
        {WXK_PAGEDOWN, "a.lua"}, {WXK_PAGEDOWN, "b.lua"}, {WXK_PAGEUP, "a.lua"}, {WXK_PAGEUP, "c.lua"},
    };
    for (const Step& step : steps) {
        Key(step.key, wxMOD_CONTROL);
        EXPECT_EQ(Active(), step.expected);
    }
}

TEST_F(DocumentSwitchTest, TheWindowMenuListsTheDocumentsAndActivatesTheOneChosen)
{
    ASSERT_TRUE(StartWithThreeDocuments());
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&1 a.lua", "&2 b.lua", "&3 c.lua [x]"}));

    // Idle turns leave a list that did not change as it is.
    wxMenuBar* bar = m_pFrame->GetMenuBar();
    wxMenuItem* first = bar->GetMenu(static_cast<size_t>(bar->FindMenu("Window")))->GetMenuItems().GetLast()->GetData();
    PumpEvents(200);
    EXPECT_EQ(bar->GetMenu(static_cast<size_t>(bar->FindMenu("Window")))->GetMenuItems().GetLast()->GetData(), first);

    m_pFrame->Raise();
    PumpEvents(100);
    Key('w', wxMOD_ALT);
    Key('2');
    EXPECT_EQ(Active(), "b.lua");
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&1 a.lua", "&2 b.lua [x]", "&3 c.lua"}));

    m_pFrame->RunCommand(ID_FILE_CLOSE);
    PumpEvents(100);
    EXPECT_EQ(WindowList().size(), 2u);
}

}  // namespace
