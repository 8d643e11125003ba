// The File menu's recent files: "1 /path" with 1 as the mnemonic (an ampersand of the path
// shown as it is), and the placeholder of an empty list disabled.
#include <gtest/gtest.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/menu.h>

#include "support/IdeFixture.h"

namespace {

// Changes the document manager's file history directly and checks what the File menu makes of it.
// Both tests empty the history after the start, so that entries already there cannot shift the
// numbering, and then look up the items by id once the menu has been updated.
class RecentFilesMenuTest : public CIdeTest {
protected:
    wxMenuItem* UpdatedItem(int id)
    {
        PumpEvents(50);
        // Asks for the menu update at once, as labels and enabled states would otherwise wait for
        // idle time or for the menu to open.
        m_pFrame->GetMenuBar()->UpdateMenus();
        return m_pFrame->GetMenuBar()->FindItem(id);
    }
    static wxFileHistory& History() { return *wxGetApp().GetDocManager()->GetFileHistory(); }
};

TEST_F(RecentFilesMenuTest, EmptyListShowsADisabledPlaceholder)
{
    ASSERT_TRUE(Start());
    while (History().GetCount() > 0)
        History().RemoveFileFromHistory(0);
    wxMenuItem* placeholder = UpdatedItem(wxID_FILE1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetItemLabelText(), "Recent File");
    EXPECT_FALSE(placeholder->IsEnabled());
}

TEST_F(RecentFilesMenuTest, ItemsAreNumberedWithTheNumberAsMnemonic)
{
    const std::string first = m_dir.File("a.lua");
    const std::string second = m_dir.File("R&D.lua");
    WriteFileBytes(first, "");
    WriteFileBytes(second, "");
    ASSERT_TRUE(Start());
    while (History().GetCount() > 0)
        History().RemoveFileFromHistory(0);
    History().AddFileToHistory(wxString::FromUTF8(first));
    History().AddFileToHistory(wxString::FromUTF8(second));   // the newest is 1
    const struct {
        int id;
        std::string path;
    } cases[] = {{wxID_FILE1, second}, {wxID_FILE2, first}};
    for (const auto& c : cases) {
        wxMenuItem* item = UpdatedItem(c.id);
        ASSERT_NE(item, nullptr) << c.path;
        const std::string number = c.id == wxID_FILE1 ? "1" : "2";
        // The label text comes without mnemonic marks, so the ampersand in R&D.lua shows here only
        // if the menu escaped it; the raw label below still has the mark and starts with "&1" or
        // "&2".
        EXPECT_EQ(item->GetItemLabelText().utf8_string(), number + " " + c.path);
        EXPECT_EQ(item->GetItemLabel().utf8_string().substr(0, 2), "&" + number);
        EXPECT_TRUE(item->IsEnabled());
    }
}

}  // namespace
