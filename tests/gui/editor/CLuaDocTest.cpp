// Lua documents: bytes in and out, the display of single-byte files, typed line ends, the
// modified flag, atomic saves, the project entry found by path and its breakpoint markers,
// the close question and files changed on disk.
#include <filesystem>

#include <sys/stat.h>
#include <utime.h>

#include <wx/xrc/xmlres.h>

#include "EditorFixture.h"
#include "editor/CLuaDoc.h"
#include "editor/ScintillaMessages.h"
#include "project/CProjectFile.h"

using namespace Sci;
namespace fs = std::filesystem;

namespace {
// These numbers are fixed by Scintilla's own message interface, so a changed value would send a
// different command instead of failing to build.
enum { SCI_NEWLINE = 2329, SCI_REPLACESEL = 2170, SCI_DOCUMENTEND = 2318 };

// Repeats four pieces, 39 bytes in all, until `size` is reached, then cuts to the exact length.
// 131072 bytes are 3360 rounds and 32 bytes, which stops just before the "\r" of the third piece;
// 131073 bytes end with it. The bytes \xe9, \xff and \xfe are no valid UTF-8 here, so the big
// texts count as single-byte.
std::string Big(size_t size)
{
    std::string text;
    const char* const pieces[] = {"local x = 1\r\n", "print('caf\xe9')\n", "-- \xff\xfe\r", "y = x\n"};
    for (size_t i = 0; text.size() < size; ++i)
        text += pieces[i % 4];
    text.resize(size);
    return text;
}

// Asks line by line, counting from 1 up to and including the line count, so the result is in
// ascending order and compares directly with a list such as {3, 10}.
std::vector<int> MarkerLines(CLuaEditor& editor)
{
    std::vector<int> lines;
    for (int line = 1; line <= static_cast<int>(editor.Call(SCI_GETLINECOUNT)); ++line)
        if (editor.HasBreakpointMarker(line))
            lines.push_back(line);
    return lines;
}

// Replaces the selection or, with none, inserts at the caret, which ends up behind the new text. A
// document just opened has its caret at 0, so "y" typed into "x = 1" gives "yx = 1". The text goes
// over as a nul-terminated pointer, so it cannot hold a nul byte.
void TypeText(CLuaEditor& editor, const char* text)
{
    editor.Call(SCI_REPLACESEL, 0, reinterpret_cast<intptr_t>(text));
    Settle();
}
} // namespace

class CLuaDocTest : public CEditorTest {};

TEST_F(CLuaDocTest, OpeningAndSavingKeepEveryByte)
{
    const struct {
        const char* name;
        std::string bytes;
        // Whether the bytes are taken as single-byte text rather than UTF-8. One broken sequence
        // is enough: "\xe2\x82" lacks its third byte. Nul bytes and mixed line ends alone do not
        // make a file single-byte.
        bool singleByte;
    } cases[] = {
        {"empty", "", false},
        {"line-end mix", "a\r\nb\nc\rd\r\n\n\r\r\nend", false},
        {"latin-1", "s = \"caf\xe9\"\r\n-- \xff\xfe\x80\x81\x8d\x9d\n", true},
        {"utf-8", "s = \"h\xc3\xa9llo \xe2\x82\xac\"\n", false},
        {"cut utf-8", "x = '\xe2\x82'", true},
        {"nul bytes", std::string("a\0b\r\n\0", 6), false},
        {"one block", Big(131072), true},
        {"one block and a byte", Big(131073), true},
        {"several blocks", Big(3 * 131072 + 17), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLuaView* view = OpenBytes("in.lua", c.bytes);
        ASSERT_NE(view, nullptr);
        CLuaEditor& editor = view->GetEditor();
        // Checked before saving as well as after, so that a failure tells a fault in reading from
        // one in writing.
        EXPECT_EQ(editor.GetBytes(), c.bytes);
        EXPECT_EQ(editor.IsSingleByte(), c.singleByte);
        EXPECT_FALSE(view->GetDocument()->IsModified());
        EXPECT_EQ(editor.Call(SCI_GETCURRENTPOS), 0);
        ASSERT_TRUE(view->GetDocument()->OnSaveDocument(wxString::FromUTF8(m_dir.File("out.lua"))));
        EXPECT_EQ(ReadFileBytes(m_dir.File("out.lua")), c.bytes);
        // Each case writes and opens in.lua again, so the document of the last one has to go
        // first.
        CloseAll();
    }
}

TEST_F(CLuaDocTest, SingleByteFilesReadAsWindows1252AndKeepTypedText)
{
    CLuaView* view = OpenBytes("latin.lua", "s = \"caf\xe9 \x80\"\n");
    ASSERT_NE(view, nullptr);
    wxStyledTextCtrl* ctrl = view->GetEditor().GetControl();
    // In Windows-1252 \xe9 is é and \x80 is the euro sign; the control shows them as Unicode, here
    // spelled out in UTF-8.
    EXPECT_EQ(ctrl->GetLine(0).utf8_string(), "s = \"caf\xc3\xa9 \xe2\x82\xac\"\n");
    // Typed characters of the code page become single bytes; others stay as typed.
    view->GetEditor().Call(SCI_DOCUMENTEND);
    TypeText(view->GetEditor(), "-- \xc3\xbc \xe2\x84\x96");
    ASSERT_TRUE(view->GetLuaDocument()->DoFileSave());
    // ü is in the code page and is saved as the one byte \xfc. The numero sign is not, so its
    // three UTF-8 bytes go into the file unchanged, next to the single-byte text.
    EXPECT_EQ(ReadFileBytes(m_dir.File("latin.lua")), "s = \"caf\xe9 \x80\"\n-- \xfc \xe2\x84\x96");

    // The counterpart: valid UTF-8 must not go through the code page, or the two bytes of é would
    // show as two characters.
    view = OpenBytes("utf8.lua", "s = \"caf\xc3\xa9\"\n");
    EXPECT_EQ(view->GetEditor().GetControl()->GetLine(0).utf8_string(), "s = \"caf\xc3\xa9\"\n");
}

// Only the first line end decides, whatever follows: "a\nb\r\nc" gets "\n". A text without a line
// end, empty or not, gets "\n" too.
TEST_F(CLuaDocTest, TypedLinesEndLikeTheFilesFirstLine)
{
    const struct {
        std::string bytes;
        const char* typed;
    } cases[] = {
        {"a\r\nb\nc", "\r\n"},
        {"a\nb\r\nc", "\n"},
        {"a\rb\nc", "\r"},
        {"no line end", "\n"},
        {"", "\n"},
    };
    for (const auto& c : cases) {
        CLuaView* view = OpenBytes("ends.lua", c.bytes);
        ASSERT_NE(view, nullptr);
        CLuaEditor& editor = view->GetEditor();
        // With the caret at the end, the typed line end is simply the last thing in the bytes and
        // can be compared as a suffix.
        editor.Call(SCI_DOCUMENTEND);
        editor.Call(SCI_NEWLINE);
        EXPECT_EQ(editor.GetBytes(), c.bytes + c.typed) << c.bytes;
        CloseAll();
    }
    CLuaView* fresh = NewDocument();
    fresh->GetEditor().Call(SCI_NEWLINE);
    EXPECT_EQ(fresh->GetEditor().GetBytes(), "\n");
}

// The flag follows the save point, not a comparison with the opened text. Undoing "y" returns to
// the point set by opening; after the save that point lies behind "y", so the same undo now leaves
// it.
TEST_F(CLuaDocTest, ModifiedFlagFollowsEditsUndoAndSave)
{
    CLuaView* view = OpenBytes("m.lua", "x = 1\n");
    wxDocument* doc = view->GetDocument();
    CLuaEditor& editor = view->GetEditor();
    TypeText(editor, "y");
    EXPECT_TRUE(doc->IsModified());
    editor.Undo();
    Settle();
    EXPECT_FALSE(doc->IsModified());
    editor.Redo();
    Settle();
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(view->GetLuaDocument()->DoFileSave());
    Settle();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadFileBytes(m_dir.File("m.lua")), "yx = 1\n");
    editor.Undo();
    Settle();
    EXPECT_TRUE(doc->IsModified()) << "undoing past the save leaves the save point";
}

TEST_F(CLuaDocTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    CLuaView* view = OpenBytes("keep.lua", "old\n");
    // The edit makes the text in memory differ from the file, so the checks below can tell a kept
    // file from one written over.
    TypeText(view->GetEditor(), "new ");
    CMessageBoxAnswers answers;
    // A directory where the file should go: the rename onto it fails.
    fs::create_directories(m_dir.File("taken.lua/inner"));
    EXPECT_FALSE(view->GetDocument()->OnSaveDocument(wxString::FromUTF8(m_dir.File("taken.lua"))));
    // A directory that does not exist: no temporary file can be made.
    EXPECT_FALSE(view->GetDocument()->OnSaveDocument(wxString::FromUTF8(m_dir.File("gone/x.lua"))));
    ASSERT_EQ(answers.Texts().size(), 2u);
    EXPECT_NE(answers.Texts()[0].find("Is a directory"), std::string::npos) << answers.Texts()[0];
    EXPECT_NE(answers.Texts()[1].find("No such file or directory"), std::string::npos) << answers.Texts()[1];
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(ReadFileBytes(m_dir.File("keep.lua")), "old\n");
    for (const auto& item : fs::directory_iterator(m_dir.Path()))
        EXPECT_NE(item.path().filename().string().rfind(".", 0), 0u) << "temporary left: " << item.path();
}

// A save that renames a temporary file into place would, if aimed at the link, replace it with a
// plain file, and the new file would have its own mode. So the target has to be written and its
// 0640 carried over.
TEST_F(CLuaDocTest, SavingThroughASymbolicLinkKeepsTheLinkAndTheMode)
{
    WriteFileBytes(m_dir.File("real.lua"), "a\n");
    chmod(m_dir.File("real.lua").c_str(), 0640);
    // The link's target is relative and is resolved from the link's own directory.
    fs::create_symlink("real.lua", m_dir.File("link.lua"));
    CLuaView* view = Open(m_dir.File("link.lua"));
    TypeText(view->GetEditor(), "b");
    ASSERT_TRUE(view->GetLuaDocument()->DoFileSave());
    EXPECT_TRUE(fs::is_symlink(m_dir.File("link.lua")));
    EXPECT_EQ(ReadFileBytes(m_dir.File("real.lua")), "ba\n");
    EXPECT_EQ(fs::status(m_dir.File("real.lua")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CLuaDocTest, AFileChangedOnDiskIsReloadedWhenTheUserAgrees)
{
    CLuaView* view = OpenBytes("disk.lua", "one\n");
    CLuaDoc* doc = view->GetLuaDocument();
    CMessageBoxAnswers answers(wxNO);
    doc->CheckChangedOnDisk();
    EXPECT_TRUE(answers.Texts().empty()) << "unchanged: no question";

    WriteFileBytes(m_dir.File("disk.lua"), "two\r\n");
    // The time is set 5 seconds ahead, so it differs from the one read at opening even if both
    // writes fall within the same clock tick.
    struct utimbuf later = {time(nullptr) + 5, time(nullptr) + 5};
    utime(m_dir.File("disk.lua").c_str(), &later);
    doc->CheckChangedOnDisk();
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_NE(answers.Texts()[0].find("changed by another program"), std::string::npos);
    EXPECT_EQ(view->GetEditor().GetBytes(), "one\n") << "No keeps the text";
    // The No covers this state of the file; the later write below, with yet another time, counts
    // as a new change and asks again.
    doc->CheckChangedOnDisk();
    EXPECT_EQ(answers.Texts().size(), 1u) << "asked once per change";

    WriteFileBytes(m_dir.File("disk.lua"), "three\n");
    struct utimbuf latest = {time(nullptr) + 10, time(nullptr) + 10};
    utime(m_dir.File("disk.lua").c_str(), &latest);
    answers.Queue(wxYES);
    // Activating the window asks.
    view->Activate();
    // The activation event is sent by hand, so the test does not depend on a window manager giving
    // the frame the focus.
    wxActivateEvent activate(wxEVT_ACTIVATE, true, view->GetFrame()->GetId());
    view->GetFrame()->GetEventHandler()->ProcessEvent(activate);
    EXPECT_TRUE(WaitUntil([&] { return view->GetEditor().GetBytes() == "three\n"; }, 2000));
    EXPECT_EQ(answers.Texts().size(), 2u);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(CLuaDocTest, ProjectEntriesAreFoundByPathAndShowTheirBreakpoints)
{
    WriteFileBytes(m_dir.File("a.lua"), std::string(12, '\n'));
    WriteFileBytes(m_dir.File("b.lua"), std::string(12, '\n'));
    // b.lua is open before the project that lists it.
    CLuaView* early = Open(m_dir.File("b.lua"));
    EXPECT_FALSE(early->GetLuaDocument()->HasProjectFile());
    EXPECT_FALSE(early->IsCommandEnabled(XRCID("ID_TOGGLE_BREAKPOINT")));

    MakeProject({"a.lua", "b.lua"});
    // The breakpoints are set before a.lua is opened but after b.lua is: the first gets its
    // markers on opening, the second has to catch up while open.
    for (int line : {3, 10}) {
        m_pProject->FindFile(m_dir.File("a.lua"))->AddBreakpoint(line);
        m_pProject->FindFile(m_dir.File("b.lua"))->AddBreakpoint(line);
    }
    CLuaView* view = Open(m_dir.File("a.lua"));
    ASSERT_TRUE(view->GetLuaDocument()->HasProjectFile());
    EXPECT_EQ(view->GetLuaDocument()->GetProjectFile(), m_pProject->FindFile(m_dir.File("a.lua")));
    EXPECT_EQ(MarkerLines(view->GetEditor()), (std::vector<int>{3, 10}));

    // The early document now belongs to the project and shows the stored breakpoints, so
    // copying its markers back loses none.
    EXPECT_TRUE(early->GetLuaDocument()->HasProjectFile());
    EXPECT_TRUE(early->IsCommandEnabled(XRCID("ID_TOGGLE_BREAKPOINT")));
    EXPECT_TRUE(WaitUntil([&] { return MarkerLines(early->GetEditor()) == std::vector<int>{3, 10}; }, 2000));
    CProjectFile* entry = early->GetLuaDocument()->GetProjectFile();
    // Copies the editor's markers into the entry. Had the early document shown none, this would
    // have emptied the entry's list.
    early->GetEditor().StoreBreakpoints(*entry);
    EXPECT_EQ(entry->GetBreakpoints(), (std::vector<int>{3, 10}));

    CLuaView* fresh = NewDocument();
    EXPECT_EQ(fresh->GetDocument()->GetUserReadableName().rfind("Lua", 0), 0u);
    EXPECT_FALSE(fresh->GetLuaDocument()->HasProjectFile());
}

TEST_F(CLuaDocTest, TogglingOutsideARunUsesTheLineAsItIs)
{
    WriteFileBytes(m_dir.File("t.lua"), "-- comment\n\nx = 1\n");
    MakeProject({"t.lua"});
    CLuaView* view = Open(m_dir.File("t.lua"));
    CProjectFile* entry = m_pProject->FindFile(m_dir.File("t.lua"));
    for (int line : {1, 2}) {
        view->ToggleBreakpoint(line);
        EXPECT_TRUE(view->GetEditor().HasBreakpointMarker(line));
        EXPECT_TRUE(entry->HasBreakpoint(line));
    }
    view->ToggleBreakpoint(1);
    EXPECT_FALSE(view->GetEditor().HasBreakpointMarker(1));
    EXPECT_FALSE(entry->HasBreakpoint(1));
    EXPECT_TRUE(m_pProject->IsModified());

    // The Toggle Breakpoint command works on the caret line.
    view->GetEditor().Call(SCI_GOTOLINE, 2);
    wxCommandEvent command(wxEVT_MENU, XRCID("ID_TOGGLE_BREAKPOINT"));
    view->ProcessEvent(command);
    EXPECT_TRUE(entry->HasBreakpoint(3));
}

TEST_F(CLuaDocTest, TheCloseQuestionCanKeepTheDocument)
{
    CLuaView* view = OpenBytes("close.lua", "x\n");
    TypeText(view->GetEditor(), "y");
    {
        // Each answer object has its own scope, so the Cancel is gone before the second Close
        // asks. The cancelled document is still open and modified, which is why it asks again, and
        // Yes saves it.
        CMessageBoxAnswers answers(wxCANCEL);
        EXPECT_FALSE(view->GetDocument()->Close());
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "Do you want to save changes to close.lua?");
    }
    {
        CMessageBoxAnswers answers(wxYES);
        EXPECT_TRUE(view->GetDocument()->Close());
    }
    EXPECT_EQ(ReadFileBytes(m_dir.File("close.lua")), "yx\n");
}
