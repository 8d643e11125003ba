// Unsaved work kept against a crash, inside the running IDE: the copy that follows typed keys
// once they rest (also an edit that keeps the length), gone after Ctrl+S, Undo back to the saved
// text or the window's close; a second IDE never takes a live one's copies; the start after a
// dead run asks once and restores (or deletes) its copies, two copies of one file both; a copy
// keeps any path and any bytes.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "app/CRecoveryFolder.h"
#include "app/CRecoveryStore.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "support/IdeFixture.h"

namespace {

using Copy = CRecoveryFolder::Copy;

// The copies in `sessionDir` as the next start would read them, had its process died now.
std::vector<Copy> CopiesIn(const std::string& sessionDir)
{
    CScratchDir root;
    const std::filesystem::path snapshot = std::filesystem::path(root.Path()) / "1-snapshot";
    // A copy being replaced right now may be missed: the caller looks again.
    std::error_code error;
    std::filesystem::copy(sessionDir, snapshot, error);
    CRecoveryFolder folder(root.Path());
    std::vector<Copy> copies = folder.ClaimOrphans();
    folder.RemoveClaimed();
    return copies;
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecoveryStoreTest : public CIdeTest {
protected:
    void SetUp() override
    {
        CIdeTest::SetUp();
        setenv("XDG_STATE_HOME", m_dir.File("state").c_str(), 1);
        m_strRoot = CRecoveryFolder::DefaultRoot();
    }

    CRecoveryStore& Store() { return *wxGetApp().GetRecoveryStore(); }
    CLuaDoc* Document(size_t index) { return wxGetApp().GetLuaDocuments().at(index); }
    CLuaEditor& EditorOf(CLuaDoc* document) { return document->GetLuaView()->GetEditor(); }
    CLuaDoc* FindDocument(const std::function<bool(CLuaDoc*)>& wanted)
    {
        for (CLuaDoc* document : wxGetApp().GetLuaDocuments())
            if (wanted(document))
                return document;
        return nullptr;
    }

    void FocusEditor(CLuaDoc* document)
    {
        m_pFrame->Raise();
        document->GetLuaView()->Activate();
        EditorOf(document).GetControl()->SetFocus();
        PumpEvents(50);
    }
    void Type(const char* text)
    {
        m_sim.Text(text);
        PumpEvents(50);
    }
    // Waits for a copy of the document, written after the typing rested; its file, or empty
    // when no copy held `bytes` in time.
    std::string WaitForCopy(CLuaDoc* document, const std::string& bytes)
    {
        std::string path;
        const bool written = WaitUntil(
            [&] {
                path = Store().GetCopyPath(*document);
                const std::vector<Copy> copies = path.empty() ? std::vector<Copy>() : CopiesIn(Store().GetFolder().GetSessionDir());
                return copies.size() == 1 && copies[0].bytes == bytes;
            },
            8000);
        return written ? path : std::string();
    }

    // Copies of a run that died (its folder's lock is gone with it) and of one that still runs.
    void PlantCopies()
    {
        WriteFileBytes(m_dir.File("kept.lua"), "old = 1\n");
        CRecoveryFolder dead(m_strRoot);
        dead.Write("doc-000001.recovery", {true, m_dir.File("kept.lua"), "new = 2\n"});
        dead.Write("doc-000002.recovery", {false, "", "untitled = 3\n"});
        dead.Write("doc-000003.recovery", {true, m_dir.File("gone.lua"), "gone = 4\n"});
        m_strDeadDir = dead.GetSessionDir();
        m_pAlive = std::make_unique<CRecoveryFolder>(m_strRoot);
        m_pAlive->Write("doc-000001.recovery", {true, m_dir.File("other.lua"), "other = 5\n"});
    }
    bool StartOfferingRecovery()
    {
        m_pFrame = wxGetApp().StartForTest({}, true);
        PumpEvents(50);
        return m_pFrame != nullptr;
    }

    std::string m_strRoot;
    std::string m_strDeadDir;
    std::unique_ptr<CRecoveryFolder> m_pAlive;
    wxUIActionSimulator m_sim;
};

} // namespace

TEST_F(RecoveryStoreTest, TheCopyFollowsTheTypingUntilCtrlSAndAnotherIdeNeverTakesIt)
{
    const std::string original = "-- caf\xe9\r\nx = 1\r\n";
    const std::string file = m_dir.File("keys.lua");
    WriteFileBytes(file, original);
    ASSERT_TRUE(Start({wxString::FromUTF8(file)}));
    CLuaDoc* document = Document(0);
    FocusEditor(document);
    Type("y = 2");
    m_sim.Char(WXK_RETURN);
    // The file's own code page and line ends, as its save would write them.
    const std::string typed = "y = 2\r\n" + original;
    const std::string copyPath = WaitForCopy(document, typed);
    ASSERT_FALSE(copyPath.empty()) << "no copy of the typed text";
    const std::vector<Copy> copies = CopiesIn(Store().GetFolder().GetSessionDir());
    EXPECT_TRUE(copies[0].hasPath);
    EXPECT_EQ(copies[0].path, file);

    // An edit of the same length: the first character typed over.
    m_sim.Char(WXK_RIGHT, wxMOD_SHIFT);
    Type("z");
    EXPECT_FALSE(WaitForCopy(document, "y = 2\r\nz- caf\xe9\r\nx = 1\r\n").empty()) << "the copy missed the edit";

    // A second IDE's start finds nothing to offer, and leaves the copy alone.
    CRecoveryFolder other(m_strRoot);
    EXPECT_TRUE(other.ClaimOrphans().empty());
    other.RemoveClaimed();
    EXPECT_TRUE(std::filesystem::exists(copyPath));

    m_sim.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !document->IsModified(); }, 3000));
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(copyPath); }, 3000)) << "the copy outlived the save";
    EXPECT_EQ(ReadFileBytes(file), "y = 2\r\nz- caf\xe9\r\nx = 1\r\n");

    ASSERT_TRUE(Close());
    EXPECT_EQ(Entries(m_strRoot), std::vector<std::string>()) << "a clean exit leaves nothing";
}

TEST_F(RecoveryStoreTest, UndoToTheSavedTextAndClosingTheWindowRemoveTheCopy)
{
    ASSERT_TRUE(Start());
    CLuaDoc* document = Document(0);
    FocusEditor(document);
    Type("a = 1");
    std::string copyPath = WaitForCopy(document, "a = 1");
    ASSERT_FALSE(copyPath.empty());
    EXPECT_FALSE(CopiesIn(Store().GetFolder().GetSessionDir())[0].hasPath) << "an untitled document has no path";

    for (int i = 0; i < 20 && document->IsModified(); ++i) {
        m_sim.Char('z', wxMOD_CONTROL);
        PumpEvents(50);
    }
    ASSERT_FALSE(document->IsModified());
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(copyPath); }, 3000)) << "undone, the copy stayed";

    Type("b = 2");
    copyPath = WaitForCopy(document, "b = 2");
    ASSERT_FALSE(copyPath.empty());
    {
        CMessageBoxAnswers answers(wxNO);
        document->GetLuaView()->CloseFrame();
        PumpEvents(50);
    }
    ASSERT_TRUE(WaitUntil([] { return wxGetApp().GetLuaDocuments().empty(); }, 3000));
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(copyPath); }, 3000)) << "closed, the copy stayed";
}

TEST_F(RecoveryStoreTest, YesRestoresTheCopiesOfADeadRunOnlyAsModifiedDocuments)
{
    PlantCopies();
    int fileDialogs = 0;
    FileDialogHook previous = SetFileDialogHook([&](const CFileDialogRequest&, wxArrayString&) {
        ++fileDialogs;
        return false;
    });
    CMessageBoxAnswers answers(wxYES);
    ASSERT_TRUE(StartOfferingRecovery());
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], "Corvel did not close normally. Restore the unsaved changes of 3 document(s)?\n\n" +
                                      m_dir.File("kept.lua") + "\n(untitled document)\n" + m_dir.File("gone.lua"));

    CLuaDoc* kept = FindDocument([&](CLuaDoc* d) { return d->GetFilename().utf8_string() == m_dir.File("kept.lua"); });
    CLuaDoc* untitled = FindDocument([&](CLuaDoc* d) { return !d->GetDocumentSaved() && d->IsModified(); });
    CLuaDoc* gone = FindDocument([&](CLuaDoc* d) { return d->GetFilename().utf8_string() == m_dir.File("gone.lua"); });
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(untitled, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(EditorOf(kept).GetBytes(), "new = 2\n");
    EXPECT_EQ(EditorOf(untitled).GetBytes(), "untitled = 3\n");
    EXPECT_EQ(EditorOf(gone).GetBytes(), "gone = 4\n");
    for (CLuaDoc* document : {kept, untitled, gone}) {
        EXPECT_TRUE(document->IsModified());
        EXPECT_FALSE(Store().GetCopyPath(*document).empty()) << "restored, but not safe from the next crash";
    }
    EXPECT_FALSE(std::filesystem::exists(m_strDeadDir)) << "the dead run's copies stayed";
    EXPECT_TRUE(std::filesystem::exists(m_pAlive->GetSessionDir())) << "the running IDE's copies were taken";

    // The file's text is one Undo away; a file that no longer exists is saved where it was.
    EditorOf(kept).Undo();
    EXPECT_EQ(EditorOf(kept).GetBytes(), "old = 1\n");
    EXPECT_FALSE(kept->IsModified());
    EXPECT_TRUE(gone->DoFileSave());
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(ReadFileBytes(m_dir.File("gone.lua")), "gone = 4\n");
    SetFileDialogHook(previous);
}

TEST_F(RecoveryStoreTest, NoDeletesTheCopiesOfADeadRunAndStartsAsUsual)
{
    PlantCopies();
    CMessageBoxAnswers answers(wxNO);
    ASSERT_TRUE(StartOfferingRecovery());
    EXPECT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(wxGetApp().GetLuaDocuments().size(), 1u) << "only the new document of every start";
    EXPECT_FALSE(std::filesystem::exists(m_strDeadDir));
    EXPECT_TRUE(std::filesystem::exists(m_pAlive->GetSessionDir()));
    ASSERT_TRUE(Close());
    // The next start has nothing to ask while the other IDE runs.
    CMessageBoxAnswers none(wxYES);
    ASSERT_TRUE(StartOfferingRecovery());
    EXPECT_TRUE(none.Texts().empty());
}

TEST_F(RecoveryStoreTest, TwoCopiesOfOneFileAreBothRestored)
{
    const std::string file = m_dir.File("twice.lua");
    WriteFileBytes(file, "old = 1\n");
    for (const char* text : {"first = 2\n", "second = 3\n"}) {
        CRecoveryFolder dead(m_strRoot);
        dead.Write("doc-000001.recovery", {true, file, text});
    }
    CMessageBoxAnswers answers(wxYES);
    ASSERT_TRUE(StartOfferingRecovery());
    std::set<std::string> texts;
    for (CLuaDoc* document : wxGetApp().GetLuaDocuments())
        if (document->IsModified())
            texts.insert(EditorOf(document).GetBytes());
    EXPECT_EQ(texts, (std::set<std::string>{"first = 2\n", "second = 3\n"}));
    EXPECT_NE(FindDocument([&](CLuaDoc* d) { return d->GetFilename().utf8_string() == file; }), nullptr);
}

TEST(RecoveryFolderTest, ACopyKeepsAnyPathAndAnyBytesAndOnlyCopiesAreRead)
{
    const std::vector<Copy> cases = {
        {true, "/tmp/plain.lua", "print(1)\n"},
        {true, "/tmp/with\nline end/and 7\n", "a\r\nb\rc\n"},
        {true, "/tmp/caf\xe9\xff.lua", std::string("nul\0byte\xfe", 9)},
        {false, "", "path 3\nabc\n"},
        {false, "", ""},
        {true, "", "untitled\n"},
    };
    CScratchDir root;
    std::string session;
    {
        CRecoveryFolder dead(root.Path());
        for (size_t i = 0; i < cases.size(); ++i)
            ASSERT_TRUE(dead.Write("doc-00000" + std::to_string(i) + ".recovery", cases[i]));
        session = dead.GetSessionDir();
    }
    WriteFileBytes(session + "/doc-000009.recovery", "not a copy");
    WriteFileBytes(session + "/.doc-000001.recovery.Xy12Ab", "Corvel recovery 1\nuntitled\nhalf");
    WriteFileBytes(session + "/notes.txt", "Corvel recovery 1\nuntitled\nstray");

    CRecoveryFolder next(root.Path());
    const std::vector<Copy> copies = next.ClaimOrphans();
    ASSERT_EQ(copies.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(copies[i].hasPath, cases[i].hasPath) << i;
        EXPECT_EQ(copies[i].path, cases[i].path) << i;
        EXPECT_EQ(copies[i].bytes, cases[i].bytes) << i;
    }
    CRecoveryFolder third(root.Path());
    EXPECT_TRUE(third.ClaimOrphans().empty()) << "claimed twice";
    next.RemoveClaimed();
    EXPECT_EQ(Entries(root.Path()), std::vector<std::string>());
}
