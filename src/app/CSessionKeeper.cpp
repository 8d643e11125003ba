// Keeping and bringing back a project's session, the reopening at start and the Recent
// Projects submenu.
#include "app/CSessionKeeper.h"

#include <wx/aui/auibook.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/menu.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "app/CProjectSessions.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaView.h"
#include "editor/ScintillaMessages.h"
#include "editor/WxFilePath.h"
#include "platform/FileSystem.h"

namespace {
// Null when the page is null, is no document child frame or shows another kind of view, so callers
// test the result once.
CLuaView* ViewOfPage(wxWindow* page)
{
    // The document child base is no wxWindow itself, so getting from the page to it takes a
    // cross-cast at run time.
    auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(page);
    return child != nullptr ? dynamic_cast<CLuaView*>(child->GetView()) : nullptr;
}

// The view of the document open from `path`, or none.
CLuaView* FindOpenView(const std::string& path)
{
    // Paths are compared byte for byte, so another spelling of the same file does not match.
    // Documents never saved are passed over because their file name is only a title.
    for (CLuaDoc* doc : wxGetApp().GetLuaDocuments())
        if (doc->GetDocumentSaved() && WxFilePath::ToBytes(doc->GetFilename()) == path)
            return dynamic_cast<CLuaView*>(doc->GetFirstView());
    return nullptr;
}

// Bringing documents back is no opening by the user: the recent files stay as they were.
class CFileHistoryKept {
public:
    // Takes a snapshot of the list, newest first; the destructor puts it back when the scope ends.
    // A null history makes both do nothing.
    explicit CFileHistoryKept(wxFileHistory* history) : m_pHistory(history)
    {
        if (m_pHistory != nullptr)
            for (size_t i = 0; i < m_pHistory->GetCount(); ++i)
                m_arrFiles.push_back(m_pHistory->GetHistoryFile(i));
    }
    ~CFileHistoryKept()
    {
        if (m_pHistory == nullptr)
            return;
        // Emptied first, so that files added during the scope do not stay among the old ones.
        while (m_pHistory->GetCount() > 0)
            m_pHistory->RemoveFileFromHistory(0);
        // Each file added goes to the front, hence the backward walk: for a saved A, B, C it adds
        // C, B, A, and A is first again.
        for (auto file = m_arrFiles.rbegin(); file != m_arrFiles.rend(); ++file)
            m_pHistory->AddFileToHistory(*file);
    }
    CFileHistoryKept(const CFileHistoryKept&) = delete;
    CFileHistoryKept& operator=(const CFileHistoryKept&) = delete;

private:
    wxFileHistory* m_pHistory;
    std::vector<wxString> m_arrFiles;
};
} // namespace

CSessionKeeper::CSessionKeeper(CMainFrame& frame) : m_frame(frame)
{
    if (wxConfigBase* config = Config()) {
        m_recent.Load(*config);
        m_bReopen = CProjectSessions(*config).GetReopenLastProject();
    }
    // The callback holds `this`, so the destructor has to remove it by this number.
    m_nProjectListener = m_frame.GetProject().AddProjectListener([this] { NoteProjectPath(); });
    for (size_t i = 0; i < CRecentProjects::kCount; ++i)
        m_frame.Bind(wxEVT_MENU, &CSessionKeeper::OnRecentProject, this, CRecentProjects::EntryId(i));
    m_frame.Bind(wxEVT_MENU, &CSessionKeeper::OnReopenToggled, this, CRecentProjects::ReopenId());
    m_frame.Bind(wxEVT_MENU_OPEN, &CSessionKeeper::OnMenuOpen, this);
}

CSessionKeeper::~CSessionKeeper()
{
    m_frame.GetProject().RemoveProjectListener(m_nProjectListener);
    for (size_t i = 0; i < CRecentProjects::kCount; ++i)
        m_frame.Unbind(wxEVT_MENU, &CSessionKeeper::OnRecentProject, this, CRecentProjects::EntryId(i));
    m_frame.Unbind(wxEVT_MENU, &CSessionKeeper::OnReopenToggled, this, CRecentProjects::ReopenId());
    m_frame.Unbind(wxEVT_MENU_OPEN, &CSessionKeeper::OnMenuOpen, this);
}

wxConfigBase* CSessionKeeper::Config() const
{
    // With false, wxWidgets creates no configuration object on demand; the result can be null and
    // callers check it.
    return wxConfigBase::Get(false);
}

// ---- the project's session -------------------------------------------------------------------

// Documents with a file, in tab order; a new document that was never saved has nothing to
// come back from (its text is the recovery copies' business).
CProjectSession CSessionKeeper::Capture() const
{
    CProjectSession session;
    CLuaView* active = GetActiveLuaView();
    if (wxAuiNotebook* notebook = m_frame.GetNotebook())
        for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
            CLuaView* view = ViewOfPage(notebook->GetPage(i));
            wxDocument* doc = view != nullptr ? view->GetDocument() : nullptr;
            if (doc == nullptr || !doc->GetDocumentSaved())
                continue;
            // The index counts kept documents, not tabs, and must be taken before the push below.
            // With tabs a.lua, an untitled one and an active b.lua, the size is 1 here, and b.lua
            // becomes documents[1].
            if (view == active)
                session.active = static_cast<int>(session.documents.size());
            session.documents.push_back({WxFilePath::ToBytes(doc->GetFilename()), view->GetEditor().GetCaretLine()});
        }
    // Only the expressions are kept, in their order; values are not.
    for (const DebugWatchRow& watch : m_frame.GetSession().GetWatches())
        session.watches.push_back(watch.expression);
    return session;
}

void CSessionKeeper::Restore(const CProjectSession& session)
{
    wxDocManager* manager = m_frame.GetDocumentManager();
    if (manager == nullptr)
        return;
    CLuaView* front = nullptr;
    {
        // The inner block ends this object's life, and so puts the recent files back, before the
        // front document is activated.
        CFileHistoryKept history(manager->GetFileHistory());
        for (size_t i = 0; i < session.documents.size(); ++i) {
            const CProjectSession::Document& document = session.documents[i];
            wxString path;
            // A file that is gone or whose name cannot be converted is skipped, and the others are
            // still restored.
            if (!FileSystem::IsRegularFile(document.path) || !WxFilePath::FromBytes(document.path, path))
                continue;
            // A document already open is reused and only has its caret moved.
            CLuaView* view = FindOpenView(document.path);
            if (view == nullptr) {
                wxDocument* doc = manager->CreateDocument(path, wxDOC_SILENT);
                view = doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
            }
            if (view == nullptr)
                continue;
            view->GetEditor().Call(Sci::SCI_GOTOLINE, static_cast<uintptr_t>(document.line - 1));
            // `i` runs over the saved list, skipped files included, so it still matches the index
            // Capture stored. If the active document cannot be opened, `front` stays null and
            // nothing is activated.
            if (static_cast<int>(i) == session.active)
                front = view;
        }
    }
    if (front != nullptr)
        front->Activate();
}

void CSessionKeeper::ReplaceWatches(const std::vector<std::string>& watches)
{
    CDebugSession& session = m_frame.GetSession();
    // Removing from the end keeps the index valid: three watches go as 2, 1, 0.
    while (!session.GetWatches().empty())
        session.RemoveWatch(static_cast<int>(session.GetWatches().size()) - 1);
    for (const std::string& watch : watches)
        session.AddWatch(watch);
}

void CSessionKeeper::KeepProjectSession()
{
    const CProject& project = m_frame.GetProject();
    // Does nothing without an open project, so it has to run before the project is closed.
    if (wxConfigBase* config = Config(); config != nullptr && project.IsOpen())
        CProjectSessions(*config).Write(project.GetProjectPath(), Capture());
}

void CSessionKeeper::RestoreProjectSession()
{
    const std::string& path = m_frame.GetProject().GetProjectPath();
    CProjectSession session;
    wxConfigBase* config = Config();
    // A saved session replaces the watches even when its own list is empty. Without one, watches
    // are cleared only if they belonged to an earlier project; those entered with no project open
    // are carried into this one.
    if (config != nullptr && CProjectSessions(*config).Read(path, session)) {
        Restore(session);
        ReplaceWatches(session.watches);
    } else if (!m_strWatchesOf.empty()) {
        ReplaceWatches({});
    }
    m_strWatchesOf = path;
}

void CSessionKeeper::ProjectMade()
{
    const std::string& path = m_frame.GetProject().GetProjectPath();
    // A session stored earlier under the same path would otherwise come back when the new project
    // is next opened.
    if (wxConfigBase* config = Config())
        CProjectSessions(*config).Forget(path);
    if (!m_strWatchesOf.empty())
        ReplaceWatches({});
    m_strWatchesOf = path;
}

void CSessionKeeper::ProjectClosed()
{
    if (!m_strWatchesOf.empty())
        ReplaceWatches({});
    m_strWatchesOf.clear();
}

void CSessionKeeper::FrameClosing()
{
    KeepProjectSession();
    // Stored even when the path is empty; ReopenLastProject then finds nothing to open.
    if (wxConfigBase* config = Config())
        CProjectSessions(*config).SetLastProject(m_frame.GetProject().GetProjectPath());
}

bool CSessionKeeper::ReopenLastProject()
{
    wxConfigBase* config = Config();
    if (config == nullptr || !m_bReopen)
        return false;
    const std::string path = CProjectSessions(*config).GetLastProject();
    if (path.empty() || !FileSystem::IsRegularFile(path))
        return false;
    return m_frame.OpenProjectPath(path);
}

// ---- Recent Projects ---------------------------------------------------------------------------

void CSessionKeeper::NoteProjectPath()
{
    const std::string& path = m_frame.GetProject().GetProjectPath();
    if (path.empty() || path == m_strLastNoted)
        return;
    m_strLastNoted = path;
    // Add runs before the null check, so the list is updated even without a configuration. It is
    // saved only when the order changed.
    if (wxConfigBase* config = Config(); m_recent.Add(path) && config != nullptr)
        m_recent.Save(*config);
}

void CSessionKeeper::UpdateMenu(wxMenuBar* bar)
{
    // Rebuilds only for another menu bar, a changed list or a changed check state. None of these
    // shows that a project file has been deleted; OnMenuOpen covers that.
    if (bar == m_pMenuBar && m_recent.GetPaths() == m_arrMenuShown && m_bReopen == m_bReopenShown)
        return;
    wxMenu* submenu = CRecentProjects::FindSubmenu(bar);
    if (submenu == nullptr)
        return;
    m_recent.FillMenu(*submenu, m_bReopen);
    m_pMenuBar = bar;
    m_arrMenuShown = m_recent.GetPaths();
    m_bReopenShown = m_bReopen;
}

// A project that went since the list was made leaves the submenu before the user sees it.
void CSessionKeeper::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    wxMenuBar* bar = m_frame.GetMenuBar();
    if (bar != nullptr && bar->GetMenuCount() > 0 && event.GetMenu() == bar->GetMenu(0)) {
        // Forgetting the bar makes the comparison in UpdateMenu fail, which forces a rebuild and a
        // new look at which files exist.
        m_pMenuBar = nullptr;
        UpdateMenu(bar);
    }
}

void CSessionKeeper::OnRecentProject(wxCommandEvent& event)
{
    const std::string path = m_recent.PathOfEntry(event.GetId());
    if (path.empty())
        return;
    m_frame.GetProject().PromptSave();
    // An entry is dropped only when opening failed and the file is gone; a project that exists but
    // did not open stays listed.
    if (!m_frame.OpenProjectPath(path) && !FileSystem::Exists(path)) {
        m_recent.Remove(path);
        if (wxConfigBase* config = Config())
            m_recent.Save(*config);
    }
}

void CSessionKeeper::OnReopenToggled(wxCommandEvent& event)
{
    // Takes effect for this run even without a configuration. It now differs from m_bReopenShown,
    // so the next UpdateMenu refills the submenu.
    m_bReopen = event.IsChecked();
    if (wxConfigBase* config = Config())
        CProjectSessions(*config).SetReopenLastProject(m_bReopen);
}
