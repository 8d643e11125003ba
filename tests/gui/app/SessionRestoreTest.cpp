// Sessions kept between runs, as a returning user meets them: a restart (a new main frame over
// the same per-user settings) brings back the project, its documents in tab order at their
// caret lines with the same one in front, and its watches; the window's place and maximised
// state; projects and files that have gone are skipped without a box; File > Recent Projects
// lists the last four and opens one by keys. Run with and without a window manager.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "app/CProjectSessions.h"
#include "app/CRecentProjects.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "app/CWindowPlacement.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "support/IdeFixture.h"

namespace {

using Documents = std::vector<std::pair<std::string, int>>;   // file name, caret line
using Texts = std::vector<std::string>;

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return text;
}

class SessionRestoreTest : public CIdeTest {
protected:
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(120);
    }

    // File > Open (Ctrl+O) with the file dialog answered `path`.
    void OpenFileByKeys(const std::string& path)
    {
        FileDialogHook previous = SetFileDialogHook([path](const CFileDialogRequest&, wxArrayString& paths) {
            paths.push_back(wxString::FromUTF8(path));
            return true;
        });
        m_pFrame->Raise();
        PumpEvents(50);
        Key('o', wxMOD_CONTROL);
        PumpEvents(200);
        SetFileDialogHook(previous);
    }

    // The caret to a 1-based line of the active document by keys: Ctrl+Home, then Down.
    void CaretToLineByKeys(int line)
    {
        Key(WXK_HOME, wxMOD_CONTROL);
        for (int i = 1; i < line; ++i)
            m_sim.Char(WXK_DOWN);
        PumpEvents(150);
    }

    // A watch typed into the Watches pane's new-watch row with the keyboard only.
    void TypeWatchByKeys(const std::string& expression)
    {
        CWatchList& list = *m_pFrame->GetWatchesBar()->GetList();
        const long last = list.GetItemCount() - 1;
        list.SetFocus();
        list.SetItemState(last, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
        PumpEvents(50);
        m_sim.MouseMove(m_pFrame->GetScreenPosition());   // the pointer away from the list
        Key(WXK_RETURN);
        PumpEvents(100);
        ASSERT_NE(list.GetEditControl(), nullptr) << "Return opened no editor on the new-watch row";
        m_sim.Text(expression.c_str());
        PumpEvents(50);
        Key(WXK_RETURN);
        PumpEvents(100);
    }

    Documents DocumentsInTabOrder() const
    {
        Documents documents;
        wxAuiNotebook* notebook = m_pFrame->GetNotebook();
        for (size_t i = 0; notebook != nullptr && i < notebook->GetPageCount(); ++i) {
            auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(notebook->GetPage(i));
            auto* view = child != nullptr ? dynamic_cast<CLuaView*>(child->GetView()) : nullptr;
            if (view == nullptr)
                continue;
            // New documents are numbered on through the restarts of one test.
            const wxDocument* doc = view->GetDocument();
            documents.emplace_back(doc->GetDocumentSaved() ? wxFileName(doc->GetFilename()).GetFullName().utf8_string()
                                                           : "(new)",
                                   view->GetEditor().GetCaretLine());
        }
        return documents;
    }

    static std::string Active()
    {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr ? wxFileName(view->GetDocument()->GetFilename()).GetFullName().utf8_string() : "";
    }

    Texts Watches() const
    {
        Texts watches;
        for (const DebugWatchRow& row : m_pFrame->GetSession().GetWatches())
            watches.push_back(row.expression);
        return watches;
    }

    // The watch list's rows as shown, the new-watch row last.
    Texts WatchRows() const
    {
        const CWatchList& list = *m_pFrame->GetWatchesBar()->GetList();
        Texts rows;
        for (long i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemText(i, 0).utf8_string());
        return rows;
    }

    // The caret's line is on screen, not only the caret's place in the text.
    static bool CaretLineShown(CLuaView& view)
    {
        wxStyledTextCtrl& text = *view.GetEditor().GetControl();
        const int line0 = view.GetEditor().GetCaretLine() - 1;
        const int first = text.GetFirstVisibleLine();
        return line0 >= first && line0 < first + text.LinesOnScreen();
    }

    // The project `name` with a.lua (30 lines) and b.lua (40 lines), saved; its .lpr path.
    std::string MakeDemoProject(const std::string& name = "Demo")
    {
        const std::string project = MakeProject(name, false);
        WriteFileBytes(m_dir.File("a.lua"), NumberedLines(30));
        WriteFileBytes(m_dir.File("b.lua"), NumberedLines(40));
        if (!OpenProject(project))
            return "";
        m_pFrame->GetProject().AddFile(m_dir.File("a.lua"));
        m_pFrame->GetProject().AddFile(m_dir.File("b.lua"));
        m_pFrame->RunCommand(ID_FILE_SAVE_PROJECT);
        PumpEvents(20);
        return project;
    }

    // A session as a user leaves it: a.lua at line 7, b.lua at line 25, a.lua in front, the
    // watch "x3 + x4".
    void LeaveDemoSession()
    {
        m_pFrame->RunCommand(ID_FILE_CLOSE);   // the start's empty Lua1
        PumpEvents(50);
        OpenFileByKeys(m_dir.File("a.lua"));
        CaretToLineByKeys(7);
        OpenFileByKeys(m_dir.File("b.lua"));
        CaretToLineByKeys(25);
        TypeWatchByKeys("x3 + x4");
        m_pFrame->Raise();
        GetActiveLuaView()->Activate();
        PumpEvents(50);
        Key(WXK_PAGEUP, wxMOD_CONTROL);   // a.lua in front
        ASSERT_EQ(DocumentsInTabOrder(), (Documents{{"a.lua", 7}, {"b.lua", 25}}));
        ASSERT_EQ(Active(), "a.lua");
        ASSERT_EQ(Watches(), Texts{"x3 + x4"});
    }

    // The per-user settings file of the next start: only the tests' own, never the user's
    // (false when the run keeps the real settings).
    static bool WriteSettingsFile(const std::string& text)
    {
        const char* home = std::getenv("XDG_CONFIG_HOME");
        if (home == nullptr || std::getenv("CORVEL_KEEP_CONFIG") != nullptr)
            return false;
        const std::filesystem::path dir = std::filesystem::path(home) / "Corvel";
        std::filesystem::create_directories(dir);
        WriteFileBytes((dir / "settings.ini").string(), text);
        return true;
    }

    wxUIActionSimulator m_sim;
};

TEST_F(SessionRestoreTest, ARestartReopensTheProjectWithItsTwoDocumentsAndItsWatch)
{
    ASSERT_TRUE(Start());
    const std::string project = MakeDemoProject();
    ASSERT_FALSE(project.empty());
    LeaveDemoSession();
    const wxString newestRecentFile = wxGetApp().GetDocManager()->GetFileHistory()->GetHistoryFile(0);
    ASSERT_TRUE(Close());

    CMessageBoxAnswers answers;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(answers.Texts().empty());
    EXPECT_EQ(m_pFrame->GetMode(), 1);
    EXPECT_EQ(m_pFrame->GetProject().GetProjectPath(), project);
    EXPECT_EQ(DocumentsInTabOrder(), (Documents{{"a.lua", 7}, {"b.lua", 25}})) << "no Lua1 either";
    EXPECT_EQ(Active(), "a.lua");
    EXPECT_EQ(Watches(), Texts{"x3 + x4"});
    EXPECT_EQ(WatchRows(), (Texts{"x3 + x4", ""}));
    EXPECT_EQ(wxGetApp().GetDocManager()->GetFileHistory()->GetHistoryFile(0), newestRecentFile)
        << "bringing documents back is no opening";
    SaveScreenshot("session-restored");

    // The caret's line is in view and the keys type there.
    ASSERT_NE(GetActiveLuaView(), nullptr);
    EXPECT_TRUE(CaretLineShown(*GetActiveLuaView()));
    m_pFrame->Raise();
    PumpEvents(100);
    Key(WXK_END);
    Key('q');
    EXPECT_EQ(GetActiveLuaView()->GetEditor().GetLine(7), "x7 = 7q\n");
    Key(WXK_PAGEDOWN, wxMOD_CONTROL);
    ASSERT_EQ(Active(), "b.lua");
    EXPECT_TRUE(CaretLineShown(*GetActiveLuaView())) << "the document behind kept its line out of view";
}

TEST_F(SessionRestoreTest, SwitchingProjectsKeepsEachOnesDocumentsAndWatches)
{
    ASSERT_TRUE(Start());
    const std::string demo = MakeDemoProject();
    ASSERT_FALSE(demo.empty());
    LeaveDemoSession();

    // Another project: Demo's documents and watch leave with Demo, none of them is the other's.
    const std::string other = MakeProject("Other");
    ASSERT_TRUE(OpenProject(other));
    EXPECT_EQ(DocumentsInTabOrder(), Documents{});
    EXPECT_EQ(Watches(), Texts{});
    TypeWatchByKeys("y");

    // Back to Demo: all of its session is back.
    ASSERT_TRUE(OpenProject(demo));
    EXPECT_EQ(DocumentsInTabOrder(), (Documents{{"a.lua", 7}, {"b.lua", 25}}));
    EXPECT_EQ(Active(), "a.lua");
    EXPECT_EQ(Watches(), Texts{"x3 + x4"});
    ASSERT_TRUE(OpenProject(other));
    EXPECT_EQ(Watches(), Texts{"y"});

    // Closing the project takes its watches along; watches typed with none open stay for the
    // next project that has none of its own.
    m_pFrame->RunCommand(ID_FILE_CLOSE_PROJECT);
    PumpEvents(50);
    EXPECT_EQ(Watches(), Texts{});
    TypeWatchByKeys("z");
    const std::string fresh = MakeProject("Fresh");
    ASSERT_TRUE(OpenProject(fresh));
    EXPECT_EQ(Watches(), Texts{"z"});
}

// What has gone since the last close is left out without a message; the rest comes back.
TEST_F(SessionRestoreTest, AGoneProjectOrFileIsSkippedWithoutABox)
{
    struct Case {
        const char* what;
        const char* project;
        const char* removed;
        int mode;
        Documents documents;
    };
    const Case cases[] = {
        {"a document that has gone", "Gone1", "b.lua", 1, {{"a.lua", 7}}},
        {"the project file that has gone", "Gone2", "Gone2.lpr", 0, {{"(new)", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start());
        const std::string project = MakeDemoProject(c.project);
        ASSERT_FALSE(project.empty());
        LeaveDemoSession();
        ASSERT_TRUE(Close());
        std::filesystem::remove(m_dir.File(c.removed));

        CMessageBoxAnswers answers;
        ASSERT_TRUE(Start());
        EXPECT_EQ(answers.Texts(), Texts{});
        EXPECT_EQ(m_pFrame->GetMode(), c.mode);
        EXPECT_EQ(DocumentsInTabOrder(), c.documents);
        ASSERT_TRUE(Close());
    }
}

TEST_F(SessionRestoreTest, RecentProjectsListsTheLastFourAndOpensOneByKeys)
{
    ASSERT_TRUE(Start());
    wxMenu* submenu = CRecentProjects::FindSubmenu(m_pFrame->GetMenuBar());
    ASSERT_NE(submenu, nullptr);
    PumpEvents(50);
    EXPECT_EQ(submenu->FindItemByPosition(0)->GetItemLabelText(), "Recent Project");
    EXPECT_FALSE(submenu->FindItemByPosition(0)->IsEnabled());

    std::vector<std::string> projects;
    for (const char* name : {"p1", "p2", "p&5", "p3", "p4"}) {
        projects.push_back(MakeProject(name, false));
        ASSERT_TRUE(OpenProject(projects.back()));
    }
    std::filesystem::remove(projects[3]);   // p3 has gone: it is left out
    // The File menu opened by keys lists what is there now.
    m_pFrame->Raise();
    PumpEvents(50);
    Key('f', wxMOD_ALT);
    Key(WXK_ESCAPE);
    PumpEvents(100);
    submenu = CRecentProjects::FindSubmenu(m_pFrame->GetMenuBar());
    ASSERT_NE(submenu, nullptr);
    Texts labels;
    for (wxMenuItem* item : submenu->GetMenuItems())
        labels.push_back(item->GetItemLabel().utf8_string());
    EXPECT_EQ(labels, (Texts{"&1 " + projects[4], "&2 " + m_dir.File("p&&5.lpr"), "&3 " + projects[1], "",
                             "&Reopen Last Project at Start"}));

    // Alt+F, J (Recent Projects), 3: p2 opens.
    m_pFrame->Raise();
    PumpEvents(50);
    Key('f', wxMOD_ALT);
    Key('j');
    Key('3');
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetProject().GetProjectPath() == projects[1]; }, 3000));
    EXPECT_EQ(m_pFrame->GetMode(), 1);
    PumpEvents(100);
    EXPECT_EQ(CRecentProjects::FindSubmenu(m_pFrame->GetMenuBar())->FindItemByPosition(0)->GetItemLabel().utf8_string(),
              "&1 " + projects[1]);
}

TEST_F(SessionRestoreTest, ReopeningAtStartIsTurnedOffByItsCheckItem)
{
    ASSERT_TRUE(Start());
    const std::string project = MakeProject("Demo");
    ASSERT_TRUE(OpenProject(project));
    // Alt+F, J, R: the check item goes off (and stays off for the next run).
    m_pFrame->Raise();
    PumpEvents(50);
    Key('f', wxMOD_ALT);
    Key('j');
    Key('r');
    PumpEvents(100);
    ASSERT_TRUE(Close());
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pFrame->GetMode(), 0);
    EXPECT_EQ(DocumentsInTabOrder(), (Documents{{"(new)", 1}}));
    wxMenuItem* check = m_pFrame->GetMenuBar()->FindItem(CRecentProjects::ReopenId());
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->IsChecked());
    // The project is still a recent one; a start with it named opens it as ever.
    EXPECT_EQ(CRecentProjects::FindSubmenu(m_pFrame->GetMenuBar())->FindItemByPosition(0)->GetItemLabel().utf8_string(),
              "&1 " + project);
    ASSERT_TRUE(Close());
    ASSERT_TRUE(Start({wxString::FromUTF8(project)}));
    EXPECT_EQ(m_pFrame->GetMode(), 1);
}

// Paths and watches come back byte for byte through the settings file, whatever they hold
// ("$HOME" is no variable, "#" and ";" start no comment, spaces at the ends stay, a name need
// not be UTF-8), and the sessions of the twenty projects used last are kept.
TEST_F(SessionRestoreTest, TheSettingsKeepEveryByteAndTheLatestTwentyProjects)
{
    const std::string oddProject = "/tmp/$HOME/odd\xff.lpr";
    const CProjectSession odd = {
        {{"/tmp/$HOME/${USER}/a.lua", 3}, {"/tmp/caf\xe9 \"quoted\"/b;c#d = e.lua", 12}},
        1,
        {"  padded  ", "t[\"a=b\"] .. '\\n'", "#x", ";y", "$PATH"},
    };
    ASSERT_TRUE(Start());
    {
        CProjectSessions sessions(*wxConfigBase::Get(false));
        for (int i = 0; i < 21; ++i)
            sessions.Write("/tmp/p" + std::to_string(i) + ".lpr", {{{"/tmp/x.lua", i + 1}}, 0, {}});
        sessions.Write(oddProject, odd);
    }
    ASSERT_TRUE(Close());
    ASSERT_TRUE(Start());
    CProjectSessions sessions(*wxConfigBase::Get(false));
    CProjectSession read;
    ASSERT_TRUE(sessions.Read(oddProject, read));
    EXPECT_EQ(read, odd);
    ASSERT_TRUE(sessions.Read("/tmp/p2.lpr", read)) << "the twentieth latest";
    EXPECT_EQ(read.documents, (std::vector<CProjectSession::Document>{{"/tmp/x.lua", 3}}));
    EXPECT_FALSE(sessions.Read("/tmp/p1.lpr", read)) << "the twenty-first latest";
}

// The window's place: a moved and resized window comes back there, a maximised one maximised
// (and back at its place once restored), a saved place off every screen or too small gives
// the default size centred on the screen.
TEST_F(SessionRestoreTest, WindowGeometryAndMaximisedStateComeBack)
{
    // The first window of a process, placed before the window manager has told the size of its
    // decorations, gets the place saved and no title bar more.
    const wxRect saved(120, 90, 860, 600);
    if (!WriteSettingsFile("[Window]\nX=120\nY=90\nWidth=860\nHeight=600\nMaximized=0\n"))
        GTEST_SKIP() << "the run keeps the real settings";
    ASSERT_TRUE(Start());
    PumpEvents(300);
    EXPECT_EQ(m_pFrame->GetRect(), saved);

    const wxRect moved(60, 50, 900, 640);
    m_pFrame->SetSize(moved);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetRect() == moved; }, 3000)) << "the window was not moved";
    ASSERT_TRUE(Close());
    ASSERT_TRUE(Start());
    PumpEvents(200);
    EXPECT_EQ(m_pFrame->GetRect(), moved);
    EXPECT_FALSE(m_pFrame->IsMaximized());

    if (std::getenv("CORVEL_TEST_WM") == nullptr)
        return;   // without a window manager nothing maximises a window: the ".openbox" case goes on
    // A double-click on the title bar, as a user maximises a window.
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->IsShownOnScreen(); }, 5000));
    m_sim.MouseMove(m_pFrame->GetPosition() + wxPoint(m_pFrame->GetSize().x / 2, 8));
    PumpEvents(100);
    m_sim.MouseDblClick();
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->IsMaximized(); }, 5000)) << "the title bar's double-click";
    PumpEvents(200);
    // Twice: a window that was never restored in a run still knows its place.
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_TRUE(Close());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitUntil([&] { return m_pFrame->IsMaximized(); }, 5000)) << restart;
        PumpEvents(200);
    }
    SaveScreenshot("session-maximised");
    m_sim.MouseMove(m_pFrame->GetPosition() + wxPoint(m_pFrame->GetSize().x / 2, 8));
    PumpEvents(100);
    m_sim.MouseDblClick();
    EXPECT_TRUE(WaitUntil([&] { return m_pFrame->GetRect() == moved; }, 3000)) << "restored to " << m_pFrame->GetRect().x
                                                                                 << "," << m_pFrame->GetRect().y << " "
                                                                                 << m_pFrame->GetRect().width << "x"
                                                                                 << m_pFrame->GetRect().height;
}

TEST_F(SessionRestoreTest, ASavedPlaceOffEveryScreenOrTooSmallGivesTheDefault)
{
    const wxRect screen = CWindowPlacement::ScreenAreas().front();
    const wxRect expected(screen.x + (screen.width - 1000) / 2, screen.y + (screen.height - 720) / 2, 1000, 720);
    const struct {
        const char* what;
        wxRect saved;
    } cases[] = {
        {"right of every screen", wxRect(screen.GetRight() + 50, 100, 800, 600)},
        {"above every screen", wxRect(100, -5000, 800, 600)},
        {"only a sliver on screen", wxRect(screen.GetRight() - 20, 100, 800, 600)},
        {"tiny", wxRect(100, 100, 60, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!WriteSettingsFile("[Window]\nX=" + std::to_string(c.saved.x) + "\nY=" + std::to_string(c.saved.y) +
                          "\nWidth=" + std::to_string(c.saved.width) + "\nHeight=" + std::to_string(c.saved.height) +
                          "\nMaximized=0\n"))
            GTEST_SKIP() << "the run keeps the real settings";
        ASSERT_TRUE(Start());
        EXPECT_TRUE(WaitUntil([&] { return m_pFrame->GetRect() == expected; }, 2000))
            << m_pFrame->GetRect().x << "," << m_pFrame->GetRect().y << " " << m_pFrame->GetRect().width << "x"
            << m_pFrame->GetRect().height;
        ASSERT_TRUE(Close());
    }
}

// Where a saved place goes on the screens there are (no window needed).
TEST(WindowPlacementFit, KeepsMovesInCutsOrFallsBack)
{
    const std::vector<wxRect> screens = {wxRect(0, 0, 1280, 1024), wxRect(1280, 0, 1920, 1080)};
    const wxSize fallback(1000, 720);
    const wxRect centred(140, 152, 1000, 720);
    const struct {
        const char* what;
        wxRect saved;
        wxRect expected;
    } cases[] = {
        {"on the primary screen", wxRect(10, 20, 800, 600), wxRect(10, 20, 800, 600)},
        {"on the second screen", wxRect(1500, 100, 900, 700), wxRect(1500, 100, 900, 700)},
        {"partly over the right edge of the second", wxRect(2900, 100, 400, 300), wxRect(2800, 100, 400, 300)},
        {"title bar above the top", wxRect(100, -40, 800, 600), wxRect(100, 0, 800, 600)},
        {"larger than its screen", wxRect(0, 0, 1500, 1200), wxRect(0, 0, 1280, 1024)},
        {"off every screen", wxRect(-3000, 0, 800, 600), centred},
        {"below every screen", wxRect(100, 1200, 800, 600), centred},
        {"too narrow", wxRect(10, 20, 399, 600), centred},
        {"too low", wxRect(10, 20, 800, 299), centred},
        {"never saved", wxRect(), centred},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWindowPlacement::Fit(c.saved, screens, fallback), c.expected) << c.what;
    EXPECT_EQ(CWindowPlacement::Fit(wxRect(), {wxRect(0, 0, 800, 600)}, fallback), wxRect(0, 0, 800, 600))
        << "a default larger than the only screen";
}

}  // namespace
