// Find in Files as a user drives it, by real keys and clicks: Ctrl+Shift+F, the dialog typed
// into, the hits of a project listed in the Output pane's third tab, a double-click that opens
// the hit; a folder search with a bad expression first, a file in the single-byte code page and
// a file outside the project; and a long search that is cancelled or replaced while the window
// goes on answering. Screenshots: build/screenshots/find-in-files-*.png.
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "app/CFindInFiles.h"
#include "app/CFindInFilesDlg.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "support/IdeFixture.h"

namespace {

// Runs the IDE with simulated input against files written to a temporary folder, then compares the
// text of the find tab with the whole expected listing. FindInFiles installs a dialog hook,
// presses the shortcut and lets the test's callback type inside the dialog's own modal loop; the
// test then waits for the search to end and reads the tab. Two tests also set a file hook that
// holds the search worker at a chosen file until m_bRelease is set, so that the search is surely
// still running when the test acts on it.
class FindInFilesTest : public CIdeTest {
protected:
    // The release comes first: after a failed ASSERT a worker may still be looping in the file
    // hook, and it leaves that loop only when the flag is true.
    void TearDown() override
    {
        m_bRelease = true;
        CFindInFiles::SetFileHookForTest(nullptr);
        CIdeTest::TearDown();
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }
    void Type(const std::string& text) { TypeKeys(m_sim, text); }
    void Click(wxWindow* window, const wxPoint& client, bool twice = false) { ClickAt(m_sim, window, client, twice); }
    CLuaEditor& Editor() { return GetActiveLuaView()->GetEditor(); }
    // Needs an active Lua view. The click lands 30 pixels in from the right edge and 8 down, so on
    // the top visible line, past its text when that is short.
    void FocusEditor()
    {
        m_pFrame->Raise();
        PumpEvents(50);
        wxStyledTextCtrl* control = Editor().GetControl();
        Click(control, wxPoint(control->GetClientSize().x - 30, 8));
    }
    // Also brings the find tab to the front, and so does FindTabText, which reads through it. A
    // check of which tab the IDE itself chose must therefore come before either call.
    wxStyledTextCtrl* FindTab()
    {
        m_pFrame->GetOutputBar()->ActivateTab(COutputBar::TAB_FIND);
        return m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_FIND)->GetEditor().GetControl();
    }
    std::string FindTabText() { return FindTab()->GetText().utf8_string(); }
    // False after 30 seconds. IsRunning speaks for the current search only: a replaced search may
    // still have a worker alive, which HasLiveWorkers tells.
    bool WaitForSearchEnd()
    {
        return WaitUntil([&] { return !m_pFrame->GetFindInFiles()->IsRunning(); }, 30000);
    }

    // Ctrl+Shift+F; `fill` runs inside the dialog once it is up and answers it by keys.
    void FindInFiles(const std::function<void(CFindInFilesDlg&)>& fill)
    {
        bool filled = false;
        ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
            auto* find = dynamic_cast<CFindInFilesDlg*>(&dialog);
            if (find == nullptr)
                return false;
            // A modal dialog blocks the code that opened it, so the typing is queued here and
            // carried out by the dialog's event loop.
            dialog.CallAfter([this, find, &fill, &filled] {
                find->Raise();
                PumpEvents(50);
                Control<wxTextCtrl>(*find, "IDC_FIND_WHAT")->SetFocus();
                fill(*find);
                // Set once the callback has returned, not once the dialog has closed; the outer
                // wait relies on it to know that the dialog came up and was filled.
                filled = true;
                // The callback is expected to have answered the dialog. If it is still modal after
                // 5 seconds, the failure is recorded and the dialog is ended by force, or its loop
                // would keep the test from going on.
                if (!WaitUntil([find] { return !find->IsModal(); }, 5000)) {
                    ADD_FAILURE() << "the dialog stayed open";
                    find->EndModal(wxID_CANCEL);
                }
            });
            return false;   // the real dialog runs; the typing happens inside it
        });
        m_pFrame->Raise();
        PumpEvents(50);
        Key('F', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_TRUE(WaitUntil([&] { return filled; }, 10000)) << "Ctrl+Shift+F opened no dialog";
        PumpEvents(50);
        // Put back only after the wait, because the hook and the queued typing refer to this
        // call's locals and to the caller's callback.
        SetModalDialogHook(previous);
    }
    // Finds a control by its XRC name; the result is null when no such control exists or it is of
    // another type than T.
    template <class T>
    static T* Control(wxWindow& dialog, const char* name)
    {
        return dynamic_cast<T*>(dialog.FindWindow(XRCID(name)));
    }
    // In the dialog: the folder choice with `folder` typed into its field.
    void ChooseFolder(CFindInFilesDlg& dialog, const std::string& folder)
    {
        // Six pixels from the left at half height aims at the button's circle rather than its
        // label.
        auto* radio = Control<wxRadioButton>(dialog, "IDC_FIND_IN_FOLDER");
        Click(radio, wxPoint(6, radio->GetSize().y / 2));
        Retype(Control<wxTextCtrl>(dialog, "IDC_FIND_FOLDER"), folder);
    }
    // A text field of the dialog takes the keyboard (a click on it may leave the focus on the
    // control clicked before) and its text is typed over.
    void Retype(wxTextCtrl* field, const std::string& text)
    {
        field->SetFocus();
        field->SelectAll();
        PumpEvents(50);
        Type(text);
    }
    // Takes the first line that contains the text. The ASSERT leaves only this helper, so the
    // calling test goes on after a failure here.
    void DoubleClickFindLine(const std::string& containing)
    {
        wxStyledTextCtrl* control = FindTab();
        int line = -1;
        for (int i = 0; i < control->GetLineCount() && line < 0; ++i)
            if (control->GetLine(i).utf8_string().find(containing) != std::string::npos)
                line = i;
        ASSERT_GE(line, 0) << "no line with " << containing;
        // The line must be in view before its position is turned into a point, or the click would
        // fall outside the control.
        control->ScrollToLine(line);
        PumpEvents(50);
        Click(control, control->PointFromPosition(control->PositionFromLine(line)) + wxPoint(6, 4), true);
    }
    // Empty while no document is in front, so it can be polled while one is being opened.
    std::string ActivePath()
    {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr && view->GetDocument() != nullptr ? view->GetDocument()->GetFilename().utf8_string() : "";
    }

    wxUIActionSimulator m_sim;
    // Atomic because the test sets it while the search worker reads it. Each test gets a new
    // fixture, so it starts out false.
    std::atomic<bool> m_bRelease{false};
};

} // namespace

TEST_F(FindInFilesTest, AProjectSearchListsTheHitsOfThreeFilesAndADoubleClickOpensOne)
{
    WriteFileBytes(m_dir.File("main.lua"), "local total = 0\nfor i = 1, 3 do\n  total = total + i\nend\nprint(total)\n");
    WriteFileBytes(m_dir.File("util.lua"), "function Total(t)\n  return t\nend\n");
    std::filesystem::create_directory(m_dir.File("sub"));
    WriteFileBytes(m_dir.File("sub/deep.lua"), "-- totals\nx = 1\nlocal subtotal = total\n");
    // In the project but without a hit: the count line's "3 files" are those with matches, not the
    // four searched.
    WriteFileBytes(m_dir.File("none.lua"), "print('nothing')\n");
    // Holds the word but is never added to the project, so a hit from it would show that the
    // folder was searched instead.
    WriteFileBytes(m_dir.File("outside.lua"), "total = 1\n");
    ASSERT_EQ(RunCli({"new", "demo", m_dir.Path()}), 0);
    const std::string project = m_dir.File("demo.lpr");
    ASSERT_EQ(RunCli({"add", project, m_dir.File("main.lua"), m_dir.File("util.lua"), m_dir.File("sub/deep.lua"),
                      m_dir.File("none.lua")}),
              0);
    ASSERT_TRUE(Start());
    m_pFrame->SetSize(1200, 900);
    ASSERT_TRUE(OpenProject(project));
    FocusEditor();

    FindInFiles([&](CFindInFilesDlg& dialog) {
        EXPECT_TRUE(Control<wxRadioButton>(dialog, "IDC_FIND_IN_PROJECT")->GetValue()) << "a project is searched first";
        Type("total");
        SaveScreenshot("find-in-files-dialog");
        Key(WXK_RETURN);
    });
    ASSERT_TRUE(WaitForSearchEnd());
    PumpEvents(100);
    // Checked before FindTabText, which would activate the tab itself.
    EXPECT_EQ(m_pFrame->GetOutputBar()->GetActiveIndex(), COutputBar::TAB_FIND);
    // A line is listed once, without its indentation, but every occurrence counts: 1 + 2 + 1 in
    // main.lua, 1 in util.lua and 1 + 2 in sub/deep.lua make 8 matches on six lines. "Total" and
    // "subtotal" count too, so neither case nor whole words matter here.
    EXPECT_EQ(FindTabText(), "Searching for \"total\" in the files of project demo\n"
                             "main.lua(1): local total = 0\n"
                             "main.lua(3): total = total + i\n"
                             "main.lua(5): print(total)\n"
                             "util.lua(1): function Total(t)\n"
                             "sub/deep.lua(1): -- totals\n"
                             "sub/deep.lua(3): local subtotal = total\n"
                             "8 matches in 3 files\n");
    SaveScreenshot("find-in-files-tab");

    DoubleClickFindLine("sub/deep.lua(3)");
    ASSERT_TRUE(WaitUntil([&] { return ActivePath() == m_dir.File("sub/deep.lua"); })) << ActivePath();
    EXPECT_EQ(Editor().GetCurrentLine(), 3);
    DoubleClickFindLine("main.lua(5)");
    ASSERT_TRUE(WaitUntil([&] { return ActivePath() == m_dir.File("main.lua"); })) << ActivePath();
    EXPECT_EQ(Editor().GetCurrentLine(), 5);
    // The header and the count line name no hit.
    DoubleClickFindLine("8 matches");
    EXPECT_EQ(ActivePath(), m_dir.File("main.lua"));
}

TEST_F(FindInFilesTest, AFolderSearchReadsFilesAsTheEditorShowsThemAndOpensOnesOutsideTheProject)
{
    // A lone E9 byte is not valid UTF-8, so this file has to be read in the single-byte code page;
    // its hit is still expected as the UTF-8 pair C3 A9, as in utf8.lua.
    WriteFileBytes(m_dir.File("latin.lua"), "-- caf\xE9 au lait\n");
    WriteFileBytes(m_dir.File("utf8.lua"), "x = 1\n-- caf\xC3\xA9 noir\n");
    // Would match by content, but its name is outside the *.lua filter.
    WriteFileBytes(m_dir.File("notes.txt"), "cafe\n");
    // The explicit length 5 keeps the zero byte, at which a plain C string would end. The file
    // holds "cafe" yet is expected to be missing from the results.
    WriteFileBytes(m_dir.File("data.lua"), std::string("cafe\0", 5));
    ASSERT_TRUE(Start());
    m_pFrame->SetSize(1200, 900);
    FocusEditor();

    CMessageBoxAnswers answers;
    FindInFiles([&](CFindInFilesDlg& dialog) {
        EXPECT_FALSE(Control<wxRadioButton>(dialog, "IDC_FIND_IN_PROJECT")->IsEnabled()) << "no project is open";
        ChooseFolder(dialog, m_dir.Path());
        auto* regex = Control<wxCheckBox>(dialog, "IDC_FIND_REGEX");
        Click(regex, wxPoint(6, regex->GetSize().y / 2));
        Retype(Control<wxTextCtrl>(dialog, "IDC_FIND_WHAT"), "caf(");
        Key(WXK_RETURN);
        // Refused with the reason (the default button acts a moment after the key); the
        // dialog stays, the text selected for a new try.
        EXPECT_TRUE(WaitUntil([&] { return !answers.Texts().empty(); }));
        PumpEvents(50);
        EXPECT_TRUE(dialog.IsShown());
        // Typed without selecting first: the header expected below reads "CAF." alone only if the
        // refused text was left selected.
        Type("CAF.");
        Key(WXK_RETURN);
    });
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], "The regular expression \"caf(\" is not valid: mismatched '(' and ')'.");
    ASSERT_TRUE(WaitForSearchEnd());
    PumpEvents(100);
    EXPECT_EQ(FindTabText(), "Searching for \"CAF.\" in " + m_dir.Path() + " (*.lua)\n"
                             "latin.lua(1): -- caf\xC3\xA9 au lait\n"
                             "utf8.lua(2): -- caf\xC3\xA9 noir\n"
                             "2 matches in 2 files\n");

    DoubleClickFindLine("utf8.lua(2)");
    ASSERT_TRUE(WaitUntil([&] { return ActivePath() == m_dir.File("utf8.lua"); })) << ActivePath();
    EXPECT_EQ(Editor().GetCurrentLine(), 2);
}

// The worker is held at a file of a big folder: the window must answer keys meanwhile, Escape
// in the Output pane must stop the search, and what was found up to then stays listed.
TEST_F(FindInFilesTest, EscapeInTheOutputPaneCancelsALongSearchAndTheWindowAnswersMeanwhile)
{
    constexpr int kFiles = 1500;
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += i % 10 == 0 ? "local needle = " + std::to_string(i) + "\n" : "local hay = " + std::to_string(i) + "\n";
    // Counting from 10000 keeps the names equally long, f10000 to f11499, so that name order is
    // also number order.
    for (int i = 0; i < kFiles; ++i)
        WriteFileBytes(m_dir.File("f" + std::to_string(10000 + i) + ".lua"), body);
    std::atomic<int> files{0};
    std::atomic<bool> held{false};
    // Runs on the worker's thread, so the sleep does not block the window. Only the call that
    // brings the count to exactly 200 is held.
    CFindInFiles::SetFileHookForTest([&](const std::string&) {
        if (++files == 200) {
            held = true;
            while (!m_bRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(Start());
    m_pFrame->SetSize(1200, 900);
    FocusEditor();
    FindInFiles([&](CFindInFilesDlg& dialog) {
        ChooseFolder(dialog, m_dir.Path());
        Retype(Control<wxTextCtrl>(dialog, "IDC_FIND_WHAT"), "needle");
        Key(WXK_RETURN);
    });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }, 30000));
    EXPECT_TRUE(m_pFrame->GetFindInFiles()->IsRunning());

    FocusEditor();
    Type("typed while searching");
    EXPECT_EQ(Editor().GetControl()->GetText(), "typed while searching") << "the window answers during the search";

    wxStyledTextCtrl* tab = FindTab();
    PumpEvents(50);
    // Moves the keyboard from the editor to the output pane, where Escape is to cancel the search.
    Click(tab, wxPoint(tab->GetClientSize().x / 2, tab->GetClientSize().y / 2));
    Key(WXK_ESCAPE);
    // Only after Escape: a worker let go earlier could get through the remaining 1300 files before
    // the cancel reached it.
    m_bRelease = true;
    ASSERT_TRUE(WaitForSearchEnd());
    PumpEvents(100);
    const std::string text = FindTabText();
    EXPECT_NE(text.find("f10000.lua(1): local needle = 0\n"), std::string::npos) << "hits before the cancel stay";
    EXPECT_NE(text.find("\nSearch cancelled.\n"), std::string::npos) << text.substr(text.size() - 200);
    EXPECT_LT(files.load(), kFiles) << "the search stopped early";
    SaveScreenshot("find-in-files-cancelled");
}

TEST_F(FindInFilesTest, ANewSearchReplacesTheRunningOne)
{
    std::filesystem::create_directories(m_dir.File("big"));
    std::filesystem::create_directories(m_dir.File("small"));
    for (int i = 0; i < 300; ++i)
        WriteFileBytes(m_dir.File("big/b" + std::to_string(100 + i) + ".lua"), "needle big\n");
    WriteFileBytes(m_dir.File("small/s.lua"), "needle small\n");
    std::atomic<bool> held{false};
    // Holds the first search partway through its 300 files. The small folder has no such path, so
    // the second search runs through unheld.
    CFindInFiles::SetFileHookForTest([&](const std::string& path) {
        if (path.find("/big/b150.lua") != std::string::npos) {
            held = true;
            while (!m_bRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(Start());
    m_pFrame->SetSize(1200, 900);
    FocusEditor();
    const auto search = [&](const std::string& folder) {
        FindInFiles([&](CFindInFilesDlg& dialog) {
            ChooseFolder(dialog, folder);
            Retype(Control<wxTextCtrl>(dialog, "IDC_FIND_WHAT"), "needle");
            Key(WXK_RETURN);
        });
    };
    search(m_dir.File("big"));
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }, 30000));
    search(m_dir.File("small"));
    // Ends although the first worker is still held, since the release comes later; the new search
    // does not wait for the old one.
    ASSERT_TRUE(WaitForSearchEnd());
    m_bRelease = true;   // the first search goes on to its flag; nothing of it may be listed
    // The old worker has to be gone and the events pumped before the text is compared, so that
    // anything it still delivered late would show up in the tab.
    ASSERT_TRUE(WaitUntil([&] { return !m_pFrame->GetFindInFiles()->HasLiveWorkers(); }, 30000));
    PumpEvents(100);
    EXPECT_EQ(FindTabText(), "Searching for \"needle\" in " + m_dir.File("small") + " (*.lua)\n"
                             "s.lua(1): needle small\n"
                             "1 match in 1 file\n");
}
