// Start-up in its order: the editing component (linked in), settings, recent files, the Lua
// document template, the main frame in mode 0, the command line, the window shown, the copies of
// unsaved work (the offer of those an earlier run left, the timer that keeps them).
#include "app/CCorvelApp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/stdpaths.h>
#include <wx/time.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "EmbeddedResources.h"
#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "app/COutputBar.h"
#include "app/CProgramInputBox.h"
#include "app/CRecoveryStore.h"
#include "editor/CLuaDoc.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/CLuaEditor.h"
#include "editor/EmbeddedXrc.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "editor/CLuaView.h"
#include "platform/ApiError.h"
#include "project/CExecutor.h"
#include "project/CProjectFile.h"

wxIMPLEMENT_APP_NO_MAIN(CCorvelApp);

static constexpr int kRecentFiles = 4;
// The cap on a debugged program's Lua memory in MB; absent or 0: half the physical memory.
static const char* const kMemoryLimitKey = "/Debug/MemoryLimitMB";

// The framework's document manager with a recent-file list of four entries. Its one template
// takes every file, whatever the extension: a script without one or a notes.txt is Lua text too.
class CCorvelDocManager : public wxDocManager {
public:
    // Initialised here rather than by the base constructor, where the override is not yet seen.
    CCorvelDocManager() : wxDocManager(0, false)
    {
        Initialize();
        Bind(wxEVT_MENU, &CCorvelDocManager::OnPrintSetup, this, wxID_PRINT_SETUP);
    }
    wxFileHistory* OnCreateFileHistory() override { return new wxFileHistory(kRecentFiles); }

    wxDocTemplate* FindTemplateForPath(const wxString& path) override
    {
        if (wxDocTemplate* byExtension = wxDocManager::FindTemplateForPath(path))
            return byExtension;
        return GetTemplatesVector().empty() ? nullptr : GetTemplatesVector().front();
    }

    // File > Print Setup: its paper, orientation and printer are what Print and Print Preview use.
    void OnPrintSetup(wxCommandEvent&)
    {
        std::unique_ptr<wxPageSetupDialogBase> dialog(
            wxPrintFactory::GetFactory()->CreatePageSetupDialog(wxTheApp->GetTopWindow(), &GetPageSetupDialogData()));
        if (dialog != nullptr && ShowModalDialog(*dialog) == wxID_OK)
            GetPageSetupDialogData() = dialog->GetPageSetupDialogData();
    }

    // The keyboard goes to the new document's editor, not back to whatever had it before.
    wxDocument* CreateDocument(const wxString& path, long flags) override
    {
        wxDocument* document = wxDocManager::CreateDocument(path, flags);
        if (auto* view = document != nullptr ? dynamic_cast<CLuaView*>(document->GetFirstView()) : nullptr)
            view->Activate();
        return document;
    }

    // File > Open through the window's file dialog (so tests can answer it).
    wxDocTemplate* SelectDocumentPath(wxDocTemplate**, int, wxString& path, long, bool) override
    {
        CFileDialogRequest request;
        request.message = "Open File";
        request.defaultDir = GetLastDirectory();
        request.wildcard = "Lua files (*.lua)|*.lua|All files (*.*)|*.*";
        request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        wxArrayString chosen;
        if (!ShowFileDialog(request, chosen, wxTheApp->GetTopWindow()) || chosen.empty())
            return nullptr;
        path = chosen[0];
        SetLastDirectory(wxFileName(path).GetPath());
        return FindTemplateForPath(path);
    }
};

CCorvelApp::CCorvelApp()
{
    SetAppName(AppTexts::kAppName);
    SetAppDisplayName(AppTexts::kAppName);
}

CCorvelApp::~CCorvelApp() = default;

// The IDE draws nothing with OpenGL, so the toolkit's probe of the GL driver as it opens the
// display (tens of milliseconds of loading and parsing under a software driver) is skipped,
// unless the user chose a GL setting. Programs started from the IDE get the environment as it
// was.
bool CCorvelApp::Initialize(int& argc, wxChar** argv)
{
    static const char* const kGlSetting = "GDK_GL";
    const bool skipGl = std::getenv(kGlSetting) == nullptr;
    if (skipGl)
        setenv(kGlSetting, "disable", 1);
    const bool started = wxApp::Initialize(argc, argv);
    if (skipGl)
        unsetenv(kGlSetting);
    return started;
}

bool CCorvelApp::OnInit()
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    InstallEndSignals();
    m_bStarted = InitInstance(args);
    // A failed start still returns true, so that OnRun can end with status 1 after the report.
    return true;
}

int CCorvelApp::OnRun()
{
    if (!m_bStarted)
        return m_nEndStatus;
    return wxApp::OnRun();
}

int CCorvelApp::OnExit()
{
    ExitInstance();
    return wxApp::OnExit();
}

bool CCorvelApp::InitInstance(const std::vector<wxString>& args)
{
    // The editing component is linked in, so loading it cannot fail; its message stays in
    // AppTexts for the day it is loaded again.
    InstallResources();
    InstallApiErrorReporter();
    CEditorHost::Set(&m_editorHost);
    // A compiler run keeps the window painted; commands and input wait for the build's end.
    CExecutor::SetWaitHook([] {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    });
    SelectSettings();

    m_pDocManager = new CCorvelDocManager;
    m_pDocManager->SetMaxDocsOpen(INT_MAX);
    m_pDocManager->FileHistoryLoad(*m_pSettings);
    m_pDocTemplate = CLuaDoc::CreateTemplate(m_pDocManager);

    m_pMainFrame = new CMainFrame;
    if (!m_pMainFrame->Create(m_pDocManager)) {
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        return false;
    }
    SetTopWindow(m_pMainFrame);
    m_pMainFrame->GetDebugger().SetProgramInput(&m_programInput);
    ConnectProgramInput();
    m_pMainFrame->GetDebugger().SetMemoryLimitMB(m_pSettings->ReadLong(kMemoryLimitKey, 0));
    m_pMainFrame->Bind(wxEVT_DESTROY, &CCorvelApp::OnMainFrameGone, this);
    m_pMainFrame->SetMode(0);

    if (!ProcessCommandLine(args)) {
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        return false;
    }
    // The first paint shows the menus of the documents just opened, not the bar without them
    // that the first idle turn would replace.
    m_pMainFrame->PrepareFirstShow();
    m_pMainFrame->Show();
    m_pMainFrame->Raise();
    ReportStartupProbe();
    StartRecovery();
    return true;
}

// The start-up benchmark names a file in CORVEL_STARTUP_PROBE: it is written once the shown
// window has been painted and the first idle time has come.
void CCorvelApp::ReportStartupProbe()
{
    const char* probe = std::getenv("CORVEL_STARTUP_PROBE");
    if (probe == nullptr || *probe == '\0')
        return;
    const std::string path = probe;
    m_pMainFrame->Update();
    CallAfter([path] {
        if (FILE* file = std::fopen(path.c_str(), "w")) {
            std::fputs("shown\n", file);
            std::fclose(file);
        }
    });
}

int CCorvelApp::ExitInstance()
{
    StopRecovery();
    if (m_pDocManager != nullptr && m_pSettings != nullptr) {
        m_pDocManager->FileHistorySave(*m_pSettings);
        m_pSettings->Flush();
    }
    SetApiErrorReporter(nullptr);
    CExecutor::SetWaitHook(nullptr);
    // Windows still waiting to be deleted (those of a start that ended early) tell the frame's
    // document manager of their end, so they go first.
    DeletePendingObjects();
    delete m_pDocManager;
    m_pDocManager = nullptr;
    m_pDocTemplate = nullptr;
    if (wxConfigBase::Get(false) == m_pSettings.get())
        wxConfigBase::Set(nullptr);
    m_pSettings.reset();
    if (&CEditorHost::Get() == &m_editorHost)
        CEditorHost::Set(nullptr);
    return 0;
}

CMainFrame* CCorvelApp::StartForTest(const std::vector<wxString>& args, bool offerRecovery)
{
    m_bOfferRecovery = offerRecovery;
    m_bStarted = InitInstance(args);
    if (!m_bStarted)
        ExitInstance();
    return m_bStarted ? m_pMainFrame : nullptr;
}

bool CCorvelApp::CloseForTest()
{
    if (m_pMainFrame != nullptr && !m_pMainFrame->Close() && !m_pMainFrame->IsStopPending())
        return false;
    // A close during a run comes back once the run has ended, from the event loop.
    const wxLongLong deadline = wxGetLocalTimeMillis() + 15000;
    while (m_pMainFrame != nullptr && m_pMainFrame->IsStopPending() && wxGetLocalTimeMillis() < deadline) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            while (loop->Pending())
                loop->Dispatch();
        ProcessPendingEvents();
        wxMilliSleep(2);
    }
    for (int i = 0; i < 100 && m_pMainFrame != nullptr; ++i) {
        ProcessPendingEvents();
        DeletePendingObjects();
    }
    if (m_pMainFrame != nullptr)
        return false;
    ExitInstance();
    return true;
}

void CCorvelApp::OnMainFrameGone(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_pMainFrame)
        m_pMainFrame = nullptr;
    event.Skip();
}

namespace {
// The signal that asks the IDE to end (SIGTERM, SIGHUP at log-out, SIGINT), 0 before one came.
volatile std::sig_atomic_t s_nEndSignal = 0;
constexpr int kRecoveryTimerMs = 500;
// How long an IDE whose window no longer serves events may take to end after such a signal.
constexpr unsigned kEndSignalGraceSeconds = 3;

void NoteEndSignal(int signal)
{
    s_nEndSignal = signal;
    alarm(kEndSignalGraceSeconds);
}
} // namespace

// The copies of modified documents are written by a timer; an ending signal is only noted, and
// the timer writes every copy before the signal is raised again with its default action (a
// window that serves no events still ends, by the alarm).
void CCorvelApp::InstallEndSignals()
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction previous = {};
        // One that was ignored (nohup) stays ignored.
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void CCorvelApp::StartRecovery()
{
    m_pRecovery = std::make_unique<CRecoveryStore>();
    m_recoveryTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CCorvelApp::OnRecoveryTimer, this, m_recoveryTimer.GetId());
    m_recoveryTimer.Start(kRecoveryTimerMs);
    if (m_bOfferRecovery)
        m_pRecovery->OfferRestore(*m_pDocManager);
}

// Only a clean exit comes here: the copies are no longer needed.
void CCorvelApp::StopRecovery()
{
    m_recoveryTimer.Stop();
    Unbind(wxEVT_TIMER, &CCorvelApp::OnRecoveryTimer, this, m_recoveryTimer.GetId());
    if (m_pRecovery != nullptr)
        m_pRecovery->Discard();
    m_pRecovery.reset();
}

void CCorvelApp::OnRecoveryTimer(wxTimerEvent&)
{
    if (m_pRecovery == nullptr)
        return;
    if (s_nEndSignal != 0) {
        EndOnSignal(s_nEndSignal);
        return;
    }
    m_pRecovery->Scan(GetLuaDocuments());
}

// Keys that reached the window before the signal are part of the work: they are served first.
// With nothing modified, nothing is left behind, as at a clean exit; the session is kept as a
// close keeps it.
void CCorvelApp::EndOnSignal(int signal)
{
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    if (m_pMainFrame != nullptr)
        m_pMainFrame->KeepSessionForNextStart();
    if (m_pRecovery != nullptr) {
        m_pRecovery->WriteAll(GetLuaDocuments());
        if (!m_pRecovery->HasCopies())
            m_pRecovery->Discard();
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void CCorvelApp::InstallResources()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    wxInitAllImageHandlers();
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    for (unsigned i = 0; i < kEmbeddedResourceCount; ++i)
        wxMemoryFSHandler::AddFile(kEmbeddedResources[i].name, kEmbeddedResources[i].data, kEmbeddedResources[i].size);
    wxXmlResource::Get()->InitAllHandlers();
    for (unsigned i = 0; i < kEmbeddedResourceCount; ++i)
        if (wxString(kEmbeddedResources[i].name).EndsWith(".xrc"))
            wxXmlResource::Get()->Load(wxString("memory:") + kEmbeddedResources[i].name);
}

// A report from another thread is queued for the user-interface thread and never waited for:
// the user-interface thread may be joining the very thread that reports.
void CCorvelApp::InstallApiErrorReporter()
{
    SetApiErrorReporter([](const std::string& text) {
        auto show = [text] { ShowMessageBox(TextFromBytes(text), wxOK | wxICON_INFORMATION, nullptr, "Error"); };
        if (wxIsMainThread())
            show();
        else if (wxTheApp != nullptr)
            wxTheApp->CallAfter(show);
    });
}

void CCorvelApp::SelectSettings()
{
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString dir = wxStandardPaths::Get().GetUserConfigDir() + "/" + AppTexts::kAppName;
    if (!wxDirExists(dir))
        wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    m_pSettings = std::make_unique<wxFileConfig>(AppTexts::kAppName, wxEmptyString, dir + "/settings.ini",
                                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // Paths and watch expressions are kept as they are: a "$HOME" in a file name is no variable.
    m_pSettings->SetExpandEnvVars(false);
    wxConfigBase::Set(m_pSettings.get());
}

// Nothing: the project open at the last close (unless the user turned that off), else a new
// document, Lua1. One path: that file, or that project for a .lpr. "-p FILE" prints the file to the
// default printer and "-pt FILE PRINTER [DRIVER [PORT]]" to the printer named, after which the
// start ends, as a desktop's print action expects ("/p" and "/pt" are taken too when a file
// follows them). A file that cannot be opened or printed is reported and ends the start.
bool CCorvelApp::ProcessCommandLine(const std::vector<wxString>& args)
{
    if (args.empty())
        return m_pMainFrame->ReopenLastProject() || m_pDocManager->CreateDocument(wxEmptyString, wxDOC_NEW) != nullptr;
    const bool print = args.size() == 2 && (args[0] == "-p" || args[0] == "/p");
    const bool printTo = args.size() >= 3 && args.size() <= 5 && (args[0] == "-pt" || args[0] == "/pt");
    if (args.size() > 1 && !print && !printTo) {
        Report(AppTexts::kUsage);
        return false;
    }
    const wxString path = wxFileName(args.size() == 1 ? args[0] : args[1]).GetAbsolutePath();
    if (!wxFileName::FileExists(path) || !wxFileName::IsFileReadable(path)) {
        Report(wxString::Format("Cannot open file %s.\n%s", path,
                                wxFileName::Exists(path) ? "The file cannot be read." : "The file does not exist."));
        return false;
    }
    // A project handed over by a desktop launcher or a file manager opens as a project.
    if (!print && !printTo && wxFileName(path).GetExt().Lower() == "lpr")
        return m_pMainFrame->OpenProjectPath(WxFilePath::ToBytes(path));
    wxDocument* document = m_pDocManager->CreateDocument(path, wxDOC_SILENT);
    if (document == nullptr)
        return false;
    if (!print && !printTo)
        return true;
    PrintAndEnd(*document, printTo ? args[2] : wxString());
    return false;
}

// A failure at start-up goes to the terminal that started the program as well as to the box.
void CCorvelApp::Report(const wxString& text)
{
    std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
    ShowMessageBox(text, wxOK | wxICON_EXCLAMATION);
}

void CCorvelApp::PrintAndEnd(wxDocument& document, const wxString& printer)
{
    auto* view = dynamic_cast<CLuaView*>(document.GetFirstView());
    std::string reason = "The file has no view.";
    const bool printed = view != nullptr && view->PrintDirect(printer.utf8_string(), reason);
    if (!printed)
        Report(wxString::Format("Cannot print file %s.\n%s", TextFromBytes(WxFilePath::ToBytes(document.GetFilename())),
                                TextFromBytes(reason)));
    m_nEndStatus = printed ? 0 : 1;
    m_pDocManager->CloseDocuments(true);
}

void CCorvelApp::OnAppAbout()
{
    wxDialog dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, m_pMainFrame, "IDD_ABOUTBOX"))
        return;
    wxIcon icon;
    icon.CopyFromBitmap(LoadEmbeddedBitmap("icon_128.png"));
    dialog.SetIcon(icon);
    dialog.CentreOnParent();
    ShowModalDialog(dialog);
}

std::vector<CLuaDoc*> CCorvelApp::GetLuaDocuments() const
{
    std::vector<CLuaDoc*> documents;
    if (m_pDocManager == nullptr)
        return documents;
    for (wxDocument* doc : m_pDocManager->GetDocumentsVector())
        if (CLuaDoc* lua = dynamic_cast<CLuaDoc*>(doc); lua != nullptr && doc->GetDocumentTemplate() == m_pDocTemplate)
            documents.push_back(lua);
    return documents;
}

CLuaView* CCorvelApp::FindFileView(CProjectFile* entry)
{
    if (entry == nullptr)
        return nullptr;
    for (CLuaDoc* doc : GetLuaDocuments())
        if (doc->GetProjectFile() == entry)
            return dynamic_cast<CLuaView*>(doc->GetFirstView());
    return nullptr;
}

CLuaView* CCorvelApp::OpenFileView(CProjectFile* entry)
{
    if (entry == nullptr || m_pDocTemplate == nullptr)
        return nullptr;
    // The document manager takes wx's file-name form, which brings back every byte of the name.
    wxString path;
    if (!WxFilePath::FromBytes(entry->GetPath(), path) || path.empty()) {
        ShowMessageBox(wxString::Format("Cannot open the file %s:\nThe name is not valid in the file-name encoding.",
                                        TextFromBytes(entry->GetPath())),
                       wxOK | wxICON_ERROR, m_pMainFrame);
        return nullptr;
    }
    wxDocument* doc = m_pDocManager->CreateDocument(path, wxDOC_SILENT);
    return doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
}

CLuaView* CCorvelApp::ShowFileLine(CProjectFile* entry, int line)
{
    CLuaView* view = FindFileView(entry);
    if (view == nullptr)
        view = OpenFileView(entry);
    if (view == nullptr)
        return nullptr;
    view->Activate();
    if (line >= 0)
        view->GetEditor().SetCurrentLine(line);
    return view;
}

void CCorvelApp::SaveModifiedFiles()
{
    for (CLuaDoc* doc : GetLuaDocuments()) {
        if (!doc->HasProjectFile() || !doc->IsModified())
            continue;
        doc->DoFileSave();
        CLuaView* view = dynamic_cast<CLuaView*>(doc->GetFirstView());
        CProjectFile* entry = doc->GetProjectFile();
        if (view != nullptr && entry != nullptr)
            view->GetEditor().StoreBreakpoints(*entry);
    }
}

wxString CCorvelApp::GetModuleDir()
{
    char path[4096];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0)
        return wxGetCwd();
    path[size] = '\0';
    return wxFileName(WxFilePath::FromBytes(path)).GetPath();
}

void CCorvelApp::OpenHelpTarget(int command)
{
    switch (command) {
    case ID_HELP_CONTACT:
        wxLaunchDefaultBrowser(kHelpTargets.contactAuthor);
        break;
    case ID_HELP_HOMEPAGE:
        wxLaunchDefaultBrowser(kHelpTargets.productHomepage);
        break;
    case ID_HELP_LUA_HOMEPAGE:
        wxLaunchDefaultBrowser(kHelpTargets.luaHomepage);
        break;
    case ID_HELP_LUA_PDF: {
        const wxString pdf = GetModuleDir() + kHelpTargets.manualPdf;
        const wxString html = GetModuleDir() + kHelpTargets.manualHtml;
        if (wxFileExists(pdf))
            wxLaunchDefaultApplication(pdf);
        else if (wxFileExists(html))
            wxLaunchDefaultBrowser(wxFileName::FileNameToURL(html));
        else
            wxLaunchDefaultBrowser(wxFileName::FileNameToURL(wxString(kHelpTargets.packagedManualHtml)));
        break;
    }
    default:
        break;
    }
}

// The Debug tab's input field writes to the run's input pipe; what it sent shows in the tab.
void CCorvelApp::ConnectProgramInput()
{
    COutputBar* output = m_pMainFrame->GetOutputBar();
    if (output == nullptr)
        return;
    CProgramInputBox::Handlers handlers;
    handlers.send = [this, output](const std::string& line) {
        if (m_programInput.Send(line))
            output->EchoInput(line);
        return m_programInput.HasPending();
    };
    handlers.flush = [this] {
        m_programInput.Flush();
        return m_programInput.HasPending();
    };
    handlers.end = [this] { m_programInput.EndAfterSent(); };
    output->SetInputHandlers(std::move(handlers));
}
