// The application object: start-up and shut-down, the Lua document template, the per-user
// settings and recent files, and the services the frame, panes and views share (finding,
// opening and showing the editor of a project file, saving the project's modified files), and
// the copies of unsaved documents kept against a crash or an ending signal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "app/CMainFrameHost.h"
#include "debugger/CProgramInputPipe.h"

class CLuaView;
class CMainFrame;
class CProjectFile;
class CRecoveryStore;
class wxDocManager;
class wxDocument;
class wxDocTemplate;
class wxFileConfig;

class CCorvelApp : public wxApp {
public:
    CCorvelApp();
    ~CCorvelApp() override;

    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // Start-up with an explicit command line (its arguments after the program name). False
    // ends the program, with GetEndStatus() as its exit code.
    bool InitInstance(const std::vector<wxString>& args);
    int ExitInstance();
    // For window tests: the whole start-up on `args`, then the main frame; null on failure.
    // The question about unsaved work of an earlier run is asked only when `offerRecovery`.
    CMainFrame* StartForTest(const std::vector<wxString>& args = {}, bool offerRecovery = false);
    // For window tests: closes the main window as the user would (with its questions) and
    // serves events until it is gone; false when the close was cancelled.
    bool CloseForTest();

    void OnAppAbout();
    CLuaView* FindFileView(CProjectFile* entry);
    CLuaView* OpenFileView(CProjectFile* entry);
    CLuaView* ShowFileLine(CProjectFile* entry, int line);
    void SaveModifiedFiles();
    // The directory of the running program, without a trailing separator.
    static wxString GetModuleDir();
    // Opens a Help target (a URL, or a file under the program's directory) with the desktop.
    void OpenHelpTarget(int command);

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    int GetEndStatus() const { return m_nEndStatus; }
    wxDocManager* GetDocManager() const { return m_pDocManager; }
    wxFileConfig* GetSettings() const { return m_pSettings.get(); }
    // The copies of modified documents kept against a crash; null outside a run.
    CRecoveryStore* GetRecoveryStore() const { return m_pRecovery.get(); }
    // The documents of the Lua template, in the template's order.
    std::vector<class CLuaDoc*> GetLuaDocuments() const;

    wxDocTemplate* m_pDocTemplate = nullptr;

private:
    void ConnectProgramInput();
    void InstallResources();
    void InstallApiErrorReporter();
    void SelectSettings();
    void ReportStartupProbe();
    bool ProcessCommandLine(const std::vector<wxString>& args);
    void Report(const wxString& text);
    void PrintAndEnd(wxDocument& document, const wxString& printer);
    void OnMainFrameGone(wxWindowDestroyEvent& event);
    void StartRecovery();
    void StopRecovery();
    void OnRecoveryTimer(wxTimerEvent& event);
    void EndOnSignal(int signal);
    static void InstallEndSignals();

    wxDocManager* m_pDocManager = nullptr;
    std::unique_ptr<wxFileConfig> m_pSettings;
    CMainFrame* m_pMainFrame = nullptr;
    // What the editor asks of the frame, installed for the whole run.
    CMainFrameHost m_editorHost;
    // The debugged program's standard input: a pipe of the IDE's, renewed at every run.
    CProgramInputPipe m_programInput;
    bool m_bStarted = false;
    // The exit status of a start that ended before the window was shown: 1 for a failure, 0
    // once the command line's printing is done.
    int m_nEndStatus = 1;
    std::unique_ptr<CRecoveryStore> m_pRecovery;
    wxTimer m_recoveryTimer;
    bool m_bOfferRecovery = true;
};

wxDECLARE_APP(CCorvelApp);
