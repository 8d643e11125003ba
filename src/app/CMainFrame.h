// The main frame: owns the project, the debugger and the five panes; keeps the user-interface
// mode (key table, menu bar, title, enabled commands); routes commands to the project, the
// build, the debugger and the application; receives the notifications of a debug run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/CCJMDIFrameWnd.h"
#include "app/CMDIClientWnd.h"
#include "debugger/CDebugger.h"
#include "debugger/IDebugNotifications.h"
#include "debugger/IDebuggerUI.h"
#include "platform/CMessageCarrier.h"
#include "project/CProject.h"
#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"
#include "project/IProjectWorkspace.h"

class CCallStackBar;
class CLuaView;
class COutputBar;
class CVariablesBar;
class CWatchesBar;
class CWorkspaceBar;
class wxUpdateUIEvent;

class CMainFrame : public CCJMDIFrameWnd,
                   public IProjectPrompts,
                   public IBuildLog,
                   public IProjectWorkspace,
                   public IDebuggerUI,
                   public IMessageReceiver,
                   public IDebugNotifications {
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

    // IDebuggerUI (ShowMessage is shared with IProjectPrompts)
    void ActivateDebugTab() override;
    void ClearDebugTab() override;
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override;

    // IMessageReceiver: messages 1025 to 1039, decoded into the calls below.
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override;

    // IDebugNotifications
    void OnDebugOutput(const char* text) override;
    bool OnQueryBreakpoint(const char* file, int line) override;
    void OnShowPosition(const char* file, int line) override;
    void OnDebugRunning() override;
    void OnDebugPaused() override;
    void OnDebugExited() override;
    void OnClearCallStack() override;
    void OnAddCallStack(const CallStackEntry& entry) override;
    void OnSelectCallStack(int row) override;
    int OnGetLevel() override;
    void OnClearLocals() override;
    void OnAddLocal(const LocalVariableEntry& entry) override;
    void OnRefreshWatches() override;

    // First, so that it outlives the debugger, whose destructor may still serve it.
    CMessageCarrier m_carrier;
    CWorkspaceBar* m_wndWorkspace = nullptr;
    COutputBar* m_wndOutput = nullptr;
    CCallStackBar* m_wndCallStack = nullptr;
    CProject m_project;
    CDebugger m_debugger;
    CMDIClientWnd m_wndMDIClient;
    CVariablesBar* m_wndLocals = nullptr;
    CWatchesBar* m_wndWatches = nullptr;
    int m_nMode = 0;
    wxStatusBar* m_wndStatusBar = nullptr;
    wxToolBar* m_wndToolBar = nullptr;

protected:
    bool ProcessEvent(wxEvent& event) override;

private:
    bool CreateBars();
    void CreatePanes();
    void RestoreLayout();
    void SaveLayout();
    void InstallKeyTable();
    void ServeCarrier();
    void ShowMenuBar(bool documentBar);
    void RefreshRecentFiles();
    void UpdateIndicators();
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
    void OnCloseProject();
    void OnCompile();
    void OnBuild();
    void OnRebuildAll();
    void OnGo();
    void OnExecute();
    void OnRestart();
    void OnArrangeWindows(int number);
    void TogglePane(int number);

    bool m_bDocumentMenu = false;
    bool m_bHaveMenuBar = false;
    std::vector<wxString> m_arrRecentShown;
    wxString m_strTitle;
    wxTimer m_indicatorTimer;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);

    wxDECLARE_EVENT_TABLE();
};

// The active view of the frame's active document window if it is a Lua view.
CLuaView* GetActiveLuaView();
