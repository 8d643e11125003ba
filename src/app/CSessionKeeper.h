// Sessions kept between runs of the IDE: what a project had open (documents in tab order with
// their caret lines, the one in front, the watches) is kept when the project goes and brought
// back when it opens again; the project open at the close is reopened by a start without
// arguments (unless the user turned that off); File > Recent Projects lists and opens the
// last four. Files and projects that have gone are skipped without a word.
#pragma once

#include <string>
#include <vector>

#include "app/CRecentProjects.h"

class CMainFrame;
class CProjectSessions;
class wxCommandEvent;
class wxConfigBase;
class wxMenuBar;
class wxMenuEvent;
struct CProjectSession;

class CSessionKeeper {
public:
    explicit CSessionKeeper(CMainFrame& frame);
    ~CSessionKeeper();
    CSessionKeeper(const CSessionKeeper&) = delete;
    CSessionKeeper& operator=(const CSessionKeeper&) = delete;

    // The open project is about to be closed or replaced: its session is kept.
    void KeepProjectSession();
    // A project was opened: its kept session comes back. The watches of a project that went
    // before it never stay with it.
    void RestoreProjectSession();
    // A new project was made: nothing kept for its path belongs to it.
    void ProjectMade();
    // The project was closed: its watches went with it.
    void ProjectClosed();
    // The IDE closes: the open project's session is kept, and it (or none) is what the next
    // start without arguments reopens.
    void FrameClosing();
    // At a start without arguments: reopens the project open at the last close. False when
    // there was none, it has gone, the user turned this off, or it did not open.
    bool ReopenLastProject();

    // Keeps File > Recent Projects of `bar` in step with the list (cheap when nothing changed).
    void UpdateMenu(wxMenuBar* bar);
    // The menu bar was replaced: its submenu lists nothing yet.
    void ForgetMenu() { m_pMenuBar = nullptr; }
    CRecentProjects& GetRecentProjects() { return m_recent; }

private:
    CProjectSession Capture() const;
    void Restore(const CProjectSession& session);
    void ReplaceWatches(const std::vector<std::string>& watches);
    void NoteProjectPath();
    void OnMenuOpen(wxMenuEvent& event);
    void OnRecentProject(wxCommandEvent& event);
    void OnReopenToggled(wxCommandEvent& event);
    wxConfigBase* Config() const;

    CMainFrame& m_frame;
    CRecentProjects m_recent;
    int m_nProjectListener = 0;
    bool m_bReopen = true;   // the setting: a start without arguments reopens the last project
    // The project whose watches the watch list shows; empty: typed with no project open.
    std::string m_strWatchesOf;
    std::string m_strLastNoted;   // the project path the recent list last heard of
    wxMenuBar* m_pMenuBar = nullptr;   // the bar whose submenu shows m_arrMenuShown
    std::vector<std::string> m_arrMenuShown;
    bool m_bReopenShown = true;
};
