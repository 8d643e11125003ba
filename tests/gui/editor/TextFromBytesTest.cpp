// Bytes to text on screen: UTF-8 when valid, else Windows-1252, whatever shows them.
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editor/CTreeViewFiles.h"
#include "editor/TextFromBytes.h"

TEST(TextFromBytes, ValidUtf8StaysAndAnythingElseIsWindows1252)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string shownUtf8;
    };
    // One bad sequence turns the whole text to Windows-1252. In "cut utf-8" the bytes E2 82 lack
    // their third, so they become two characters, U+00E2 and U+201A. ED A0 80 has the shape of
    // UTF-8 but encodes a surrogate, so it is refused too. The strings with a NUL give their
    // length, as a plain literal would end at it.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "x = 1", "x = 1"},
        {"utf-8", "h\xc3\xa9llo \xe2\x82\xac", "h\xc3\xa9llo \xe2\x82\xac"},
        {"latin letter", "caf\xe9", "caf\xc3\xa9"},
        // 0x80-0x9F: the code page's letters and signs, its unassigned bytes as C1 controls.
        {"high controls", "\x80\x81\x9f", "\xe2\x82\xac\xc2\x81\xc5\xb8"},
        {"cut utf-8", "'\xe2\x82'", "'\xc3\xa2\xe2\x80\x9a'"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"nul inside", std::string("a\0\xe9", 3), std::string("a\0\xc3\xa9", 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFromBytes(c.bytes).utf8_string(), c.shownUtf8) << c.what;
}

TEST(TextFromBytes, TheWorkspaceTreeShowsNamesByTheRule)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree");
    auto* tree = new CTreeViewFiles(frame);
    tree->InsertProject("caf\xe9");
    // A null entry is enough here, since only the label is checked.
    const wxTreeItemId file = tree->AddFile("\x80.lua", nullptr);
    EXPECT_EQ(tree->GetItemText(tree->GetProjectItem()).utf8_string(), "Project 'caf\xc3\xa9'");
    EXPECT_EQ(tree->GetItemText(file).utf8_string(), "\xe2\x82\xac.lua");
    // The tree is a child of the frame and is destroyed with it.
    frame->Destroy();
}
