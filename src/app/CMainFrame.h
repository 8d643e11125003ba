// The main frame: owns the project, the debug session and the five panes; shows the
// user-interface mode (key table, menu bar, title, enabled commands); routes commands to the
// project, the build, the debug session and the application, and the notifications of a debug
// run to the session, whose view it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/CCJMDIFrameWnd.h"
#include "app/CMDIClientWnd.h"
#include "app/CPendingBreak.h"
#include "app/CPendingStop.h"
#include "debugger/CDebugSession.h"
#include "debugger/IDebugSessionView.h"
#include "platform/CMessageCarrier.h"
#include "project/CProject.h"
#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"
#include "project/IProjectWorkspace.h"

class CAttachedSession;
class IPausedSession;
class CCallStackBar;
class CDocumentSwitcher;
class CLuaView;
class CFindInFiles;
class COutputBar;
class CSessionKeeper;
class CWindowPlacement;
class CVariablesBar;
class CWatchesBar;
class CWorkspaceBar;
class wxUpdateUIEvent;

class CMainFrame : public CCJMDIFrameWnd,
                   public IProjectPrompts,
                   public IBuildLog,
                   public IProjectWorkspace,
                   public IMessageReceiver,
                   public IDebugSessionView {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Window creation: tool bar, status bar, the five panes, the saved layout. False when the
    // window or one of its bars could not be made.
    bool Create(wxDocManager* manager);

    void SetMode(int mode);
    void ShowSourceLine(const char* path, int line);
    int GetHoverValue(const char* expression, wxString& value);
    void UpdateTitle(const wxString* documentName);
    void OnUpdateFrameTitle(bool addToTitle);

    // The one enable rule of each command (documented command numbers).
    bool IsCommandEnabled(int number);
    // Runs a command as its menu item or key would: nothing when it is disabled.
    void RunCommand(int number);
    // Rebuilds the menu bar when a document window appeared or the last one went.
    void UpdateMenuBarForDocuments();
    // The menu bar for the documents the start opened and the panes laid out for it, once,
    // before the window is first shown.
    void PrepareFirstShow();
    // Opens the project file as File > Open Project does once its path is chosen.
    bool OpenProjectPath(const std::string& path);
    // Gives the keyboard to the active document's editor (after a dialog, say).
    void FocusActiveEditor();
    // At a start without arguments: the project open at the last close, with its session.
    bool ReopenLastProject();
    // What a close keeps for the next start (the session, the layout and the window's place),
    // for an end that is no close: a log-out's signal.
    void KeepSessionForNextStart();

    // IProjectPrompts
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool AskOpenProjectPath(std::string& path) override;
    bool AskSaveProjectPath(const std::string& initial, std::string& path) override;
    bool AskAddFiles(std::vector<std::string>& paths) override;
    bool AskNewProject(CNewProjectAnswers& answers) override;
    bool AskSettings(CProjectSettings& settings) override;
    // IProjectWorkspace
    void TreeRemoveAll() override;
    void TreeSetRoot(const std::string& projectName) override;
    void TreeAddFile(const std::string& displayName, CProjectFile* entry) override;
    void CloseFileView(CProjectFile& entry) override;
    void RefreshBreakpointMarkers(CProjectFile& entry) override;
    // IBuildLog
    void ActivateBuildTab() override;
    void ClearBuildTab() override;
    void AppendBuildText(const std::string& text) override;

    // IDebugSessionView (ShowMessage is shared with IProjectPrompts)
    void OnModeChanged(int mode, int previous) override;
    void OnShowPosition(const std::string& file, int line) override;
    void OnCallStack(const std::vector<DebugStackRow>& rows, int selection) override;
    void OnLocals(const std::vector<DebugLocalRow>& locals) override;
    void OnWatches(const std::vector<DebugWatchRow>& watches) override;
    void OnOutput(const char* text, size_t length, DebugOutputKind kind) override;
    void OnRunEnded(int status) override;
    void ActivateDebugTab() override;
    void ClearDebugTab() override;
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override;
    void BeforeBuild() override;

    // IMessageReceiver: messages 1025 to 1039, handed to the session.
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override;

    // What the frame holds, for the panes and the tests.
    int GetMode() const;
    CProject& GetProject() { return m_project; }
    CDebugSession& GetSession() { return m_session; }
    // The session attached to a host's agent while Debug > Attach to Program... lasts, else null.
    CAttachedSession* GetAttachedSession() const;
    // Attaches to the agent at `address` as the dialog's OK does; false (with a box) when it failed.
    bool AttachToProgram(const std::string& address);
    CDebugger& GetDebugger() { return m_session.GetDebugger(); }
    CWorkspaceBar* GetWorkspaceBar() const { return m_wndWorkspace; }
    COutputBar* GetOutputBar() const { return m_wndOutput; }
    CCallStackBar* GetCallStackBar() const { return m_wndCallStack; }
    CVariablesBar* GetLocalsBar() const { return m_wndLocals; }
    CWatchesBar* GetWatchesBar() const { return m_wndWatches; }
    wxToolBar* GetDebugToolBar() const { return m_wndDebugToolBar; }
    // A stop of the run is pending (a close waits for it without blocking the window).
    bool IsStopPending() const { return m_pendingStop.IsPending(); }
    CFindInFiles* GetFindInFiles() const { return m_pFindInFiles.get(); }
    CSessionKeeper* GetSessionKeeper() const { return m_pSessionKeeper.get(); }

protected:
    bool ProcessEvent(wxEvent& event) override;

private:
    bool CreateBars();
    void ClearCallStackOfLongRun();
    void CreatePanes();
    void RestoreLayout();
    void RestoreDebugSettings();
    void SetBreakOnErrors(bool on);
    void ShowErrorStop(int mode);
    void SaveLayout();
    void ShowOutputPane();
    void AddDebugToolBar();
    void InstallKeyTable();
    void ServeCarrier();
    void ShowMenuBar(bool documentBar);
    void RefreshRecentFiles();
    void UpdateIndicators();
    void UpdateCaretPane();
    bool UpdateCommandUI(wxUpdateUIEvent& event);
    bool EditFocusedText(int number);
    bool IsCommandChecked(int number, bool& checkable);
    bool HasDocumentWindow() const;
    bool ProjectHasFiles() const;

    void OnCommand(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnPaneClose(class wxAuiManagerEvent& event);

    void CloseActiveDocument();
    void OnNewProject();
    void OnOpenProject();
    void ProjectOpened();
    void OnCloseProject();
    void OnCompile();
    void OnBuild();
    void OnRebuildAll();
    void OnGo();
    void OnExecute();
    void OnRestart();
    void OnAttach();
    void AttachEnded();
    void SetPanesSession(IPausedSession* pSession);
    // Where the panes send their questions: the attached session while there is one.
    IPausedSession& PanesSession();
    // A stop in a file outside the project: the file opened read-only (when it exists).
    void ShowOutsideSource(const std::string& path, int line);
    void OnBreakpointsList();
    void OnArrangeWindows(int number);
    void TogglePane(int number);

    CWorkspaceBar* m_wndWorkspace = nullptr;
    COutputBar* m_wndOutput = nullptr;
    CCallStackBar* m_wndCallStack = nullptr;
    CVariablesBar* m_wndLocals = nullptr;
    CWatchesBar* m_wndWatches = nullptr;
    wxStatusBar* m_wndStatusBar = nullptr;
    wxToolBar* m_wndToolBar = nullptr;
    wxToolBar* m_wndDebugToolBar = nullptr;   // Build, Go, Break, Stop and the steps
    CMDIClientWnd m_wndMDIClient;
    CProject m_project;
    // After the project it runs; its carrier outlives its debugger, whose destructor may still
    // serve it.
    CDebugSession m_session;
    // A run that goes on this long after a resume shows the call stack cleared; a step keeps it.
    wxTimer m_runTimer;
    // Stop Debugging and Restart: the window never waits for the run's worker.
    CPendingStop m_pendingStop{*this, m_session};
    // Break: the status bar tells of a program that does not stop at once (inside a C call).
    CPendingBreak m_pendingBreak{*this, m_session};
    // Debug > Attach to Program...: alive from the attach until the session ended and was served.
    std::unique_ptr<CAttachedSession> m_pAttached;
    int m_nShownMode = -1;   // the mode the key table, menus and title show
    bool m_bErrorShown = false;   // the status bar tells of an error's stop

    bool m_bDocumentMenu = false;
    bool m_bHaveMenuBar = false;
    std::vector<wxString> m_arrRecentShown;
    bool m_bRecentShown = false;   // m_arrRecentShown is what the File menu lists
    wxString m_strTitle;
    wxTimer m_indicatorTimer;
    bool m_bCaretPanePending = false;   // a caret move waits to be shown in the status bar
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
    std::unique_ptr<CFindInFiles> m_pFindInFiles;   // once the output pane exists
    std::unique_ptr<CDocumentSwitcher> m_pDocumentSwitcher;
    std::unique_ptr<CWindowPlacement> m_pPlacement;
    std::unique_ptr<CSessionKeeper> m_pSessionKeeper;   // after the project, whose listener it is

    wxDECLARE_EVENT_TABLE();
};

// The active view of the frame's active document window if it is a Lua view.
CLuaView* GetActiveLuaView();
