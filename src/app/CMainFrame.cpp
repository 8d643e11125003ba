// The main frame: creation, modes, menu bars and titles, the command table with its enable
// rules, and the seams of the core (project, debugger, notifications) for this window.
#include "app/CMainFrame.h"

#include <algorithm>
#include <cctype>

#include <wx/accel.h>
#include <wx/aui/framemanager.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textdlg.h>
#include <wx/textentry.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "app/AppTexts.h"
#include "app/CCallStackBar.h"
#include "app/CCorvelApp.h"
#include "app/CDocumentSwitcher.h"
#include "app/CFindInFiles.h"
#include "app/COutputBar.h"
#include "app/CProgramInputBox.h"
#include "app/CSessionKeeper.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "app/CWindowPlacement.h"
#include "app/KeyTables.h"
#include "app/CWorkspaceBar.h"
#include "dap/AgentAddress.h"
#include "dap/CAttachedSession.h"
#include "debugger/DebugMessages.h"
#include "editor/CLuaDoc.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/CLuaEditor.h"
#include "editor/EmbeddedXrc.h"
#include "editor/CBreakpointsDlg.h"
#include "editor/CLuaView.h"
#include "editor/CNewProjectDlg.h"
#include "editor/CProjectSettingsDlg.h"
#include "editor/CTreeViewFiles.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "platform/FileSystem.h"
#include "project/CProjectFile.h"

enum { OUTPUT_TAB_BUILD = 0, OUTPUT_TAB_DEBUG = 1 };
static const char* const kLayoutKey = "/Build/Layout";
static const char* const kProjectFilter = "Project files (*.lpr)|*.lpr|All files (*.*)|*.*";
static const char* const kLuaFilter = "Lua files (*.lua)|*.lua|All files (*.*)|*.*";
static const wxSize kDefaultFrameSize(1000, 720);

wxBEGIN_EVENT_TABLE(CMainFrame, CCJMDIFrameWnd)
    EVT_IDLE(CMainFrame::OnIdle)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame() : m_project(*this), m_session(m_project, *this, this, UIMODE_NOPROJECT) {}

CMainFrame::~CMainFrame()
{
    // A run still going would notify a frame whose panes are being destroyed.
    m_indicatorTimer.Stop();
    m_runTimer.Stop();
    if (m_session.IsRunActive())
        m_session.Stop();
    // A host still attached runs on without us; its session tells no pane of it.
    m_pAttached.reset();
    *m_pAlive = false;
    m_wndMDIClient.DetachPopups(GetMenuBar());
}

bool CMainFrame::Create(wxDocManager* manager)
{
    if (!CCJMDIFrameWnd::Create(manager, AppTexts::kBaseTitle, kDefaultFrameSize))
        return false;
    // The window's own place before the saved layout, which fits the panes into it.
    m_pPlacement = std::make_unique<CWindowPlacement>(*this, kDefaultFrameSize);
    if (wxConfigBase* config = wxConfigBase::Get(false))
        m_pPlacement->Restore(*config);
    wxIcon icon;
    icon.CopyFromBitmap(LoadEmbeddedBitmap("icon_128.png"));
    SetIcon(icon);
    if (!CreateBars())
        return false;
    EnableDocking(CBRS_ALIGN_ANY);
    CreatePanes();
    RestoreLayout();
    RestoreDebugSettings();
    AddDebugToolBar();
    if (m_wndOutput != nullptr) {
        m_pFindInFiles = std::make_unique<CFindInFiles>(*this, *m_wndOutput, m_project);
        m_wndOutput->SetFindHandlers([this](const std::string& line) { return m_pFindInFiles->GoToHit(line); },
                                     [this] { m_pFindInFiles->Cancel(); });
    }

    m_pDocumentSwitcher = std::make_unique<CDocumentSwitcher>(*this);
    m_pSessionKeeper = std::make_unique<CSessionKeeper>(*this);
    SetPanesSession(&m_session);
    SetMode(GetMode());
    m_project.AddProjectListener([this] { OnUpdateFrameTitle(true); });
    std::weak_ptr<bool> alive = m_pAlive;
    m_session.GetCarrier().SetWakeUp([this, alive] {
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([this, alive] {
                if (auto flag = alive.lock(); flag && *flag)
                    ServeCarrier();
            });
    });

    // The lock-key indicators ask the X server, so they follow a timer rather than every idle
    // turn (a program printing fast makes thousands of those).
    m_indicatorTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateIndicators(); });
    // The caret's place follows the active editor's own update notice (which rises from the
    // editor to this frame); the timer above catches a switch of document or the last one closed.
    Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& event) {
        event.Skip();
        CLuaView* view = GetActiveLuaView();
        if (m_bCaretPanePending || view == nullptr || event.GetEventObject() != view->GetEditor().GetControl())
            return;
        // The notice comes while the editor paints, and the status bar paints itself at once:
        // painting inside a paint breaks the toolkit, so the pane follows just after.
        m_bCaretPanePending = true;
        CallAfter([this] {
            m_bCaretPanePending = false;
            UpdateCaretPane();
        });
    });
    m_indicatorTimer.Start(250);
    m_runTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ClearCallStackOfLongRun(); });
    // Enable rules are asked at most every 50 ms while events keep coming.
    wxUpdateUIEvent::SetUpdateInterval(50);

    // After the base class's own close handler, so that ours runs first.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    m_mgr.Bind(wxEVT_AUI_PANE_CLOSE, &CMainFrame::OnPaneClose, this);
    return true;
}

// ---- creation -------------------------------------------------------------------------------

static void ApplyPrompts(wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            ApplyPrompts(item->GetSubMenu());
        } else if (const CommandInfo* command = FindCommandByWxId(item->GetId())) {
            item->SetHelp(wxString(command->prompt).BeforeFirst('\n'));
            // Keys come from the mode's key table alone; a stock item must not bring the
            // toolkit's own key (Close as Ctrl+W, Exit as Ctrl+Q).
            if (!item->GetItemLabel().Contains('\t'))
                item->SetAccel(nullptr);
        }
    }
}

// A tool's tip and status prompt are its command's.
static void ApplyToolPrompts(wxToolBar* bar)
{
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (const CommandInfo* command = tool != nullptr ? FindCommandByWxId(tool->GetId()) : nullptr) {
            const wxString prompt = command->prompt;
            bar->SetToolShortHelp(tool->GetId(), prompt.AfterFirst('\n'));
            bar->SetToolLongHelp(tool->GetId(), prompt.BeforeFirst('\n'));
        }
    }
}

bool CMainFrame::CreateBars()
{
    m_wndToolBar = wxXmlResource::Get()->LoadToolBar(this, "IDR_MAINFRAME");
    if (m_wndToolBar == nullptr)
        return false;
    m_wndToolBar->SetId(WxIdOf(ID_VIEW_TOOLBAR));
    ApplyToolPrompts(m_wndToolBar);
    SetToolBar(m_wndToolBar);
    m_wndDebugToolBar = wxXmlResource::Get()->LoadToolBar(this, "IDR_TOOLBAR_DEBUG");
    if (m_wndDebugToolBar == nullptr)
        return false;
    ApplyToolPrompts(m_wndDebugToolBar);

    // The prompt, the caret's line and column, then the three lock keys.
    m_wndStatusBar = CreateStatusBar(5, wxSTB_DEFAULT_STYLE, WxIdOf(ID_VIEW_STATUS_BAR));
    if (m_wndStatusBar == nullptr)
        return false;
    const int widths[] = {-1, 120, 48, 48, 48};
    m_wndStatusBar->SetStatusWidths(5, widths);
    SetStatusText(AppTexts::kReady, 0);

    m_wndMDIClient.SetPopupPreparer(ApplyPrompts);
    // The bar of documents: a start nearly always opens one (Lua1, or the last session's), and
    // the panes are laid out under the bar the window is shown with (PrepareFirstShow changes it
    // for a start that opened none).
    ShowMenuBar(true);
    return true;
}

void CMainFrame::CreatePanes()
{
    SetInitialSize(125, 125, 225, 225);
    std::vector<CCJControlBar*> made;
    bool failed = false;
    auto create = [&](auto* bar, int number, const char* caption, wxSize size, int side) {
        using Bar = std::remove_pointer_t<decltype(bar)>;
        if (failed || !bar->Create(this, WxIdOf(number), caption, size, side)) {
            failed = true;
            bar->Destroy();
            return static_cast<Bar*>(nullptr);
        }
        made.push_back(bar);
        return bar;
    };
    m_wndWorkspace = create(new CWorkspaceBar, ID_VIEW_WORKSPACE, "Workspace", wxSize(200, 100), CBRS_ALIGN_LEFT);
    m_wndOutput = create(new COutputBar, ID_VIEW_OUTPUT, "Output", wxSize(300, 100), CBRS_ALIGN_BOTTOM);
    m_wndCallStack = create(new CCallStackBar, ID_VIEW_CALLSTACK, "Call Stack", wxSize(300, 100), CBRS_ALIGN_RIGHT);
    m_wndLocals = create(new CVariablesBar, ID_VIEW_LOCALS, "Local Variables", wxSize(200, 100), CBRS_ALIGN_BOTTOM);
    m_wndWatches = create(new CWatchesBar, ID_VIEW_WATCHES, "Local Variables", wxSize(200, 100), CBRS_ALIGN_BOTTOM);
    if (failed)
        return;   // a pane that failed stops the step: none is docked
    EnableDockingSizeBar(CBRS_ALIGN_ANY);
    // Laid out with the debug tool bar (AddDebugToolBar), once.
    for (CCJControlBar* bar : made) {
        bar->EnableDockingOnSizeBar(CBRS_ALIGN_ANY);
        DockSizeBar(bar);
    }
}

void CMainFrame::RestoreLayout()
{
    wxString state;
    if (wxConfigBase* config = wxConfigBase::Get(false); config != nullptr && config->Read(kLayoutKey, &state))
        LoadBarState(state);
}

// Docked under the main tool bar after the saved layout is applied, so a layout saved by an
// earlier version never hides it. The one layout of every pane before the window is shown.
void CMainFrame::AddDebugToolBar()
{
    m_wndDebugToolBar->Realize();
    m_mgr.AddPane(m_wndDebugToolBar, wxAuiPaneInfo().Name("DebugToolBar").ToolbarPane().Top().Row(0).Position(0)
                                         .CaptionVisible(false).Floatable(false).Movable(false));
    UpdateLayout();
}

// Break on Errors is on unless the user turned it off.
void CMainFrame::RestoreDebugSettings()
{
    bool on = true;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Read(AppTexts::kBreakOnErrorsKey, &on, true);
    m_session.SetBreakOnErrors(on);
}

void CMainFrame::SetBreakOnErrors(bool on)
{
    m_session.SetBreakOnErrors(on);
    if (CAttachedSession* attached = GetAttachedSession())
        attached->SetBreakOnErrors(on);
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Write(AppTexts::kBreakOnErrorsKey, on);
        config->Flush();
    }
}

void CMainFrame::SaveLayout()
{
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Write(kLayoutKey, SaveBarState());
        if (m_pPlacement != nullptr)
            m_pPlacement->Save(*config);
        config->Flush();
    }
}

// ---- modes, menus, keys and title ------------------------------------------------------------

// What a mode shows: its key table, its menus and its title tag, each changed only when the mode
// did, so that a step repaints nothing of the frame but the title.
void CMainFrame::SetMode(int mode)
{
    if (mode == m_nShownMode)
        return;
    m_nShownMode = mode;
    InstallKeyTable();
    m_wndMDIClient.UpdateMenuBar(GetMenuBar(), mode);
    OnUpdateFrameTitle(true);
}

void CMainFrame::ClearCallStackOfLongRun()
{
    if (GetMode() == UIMODE_RUN && m_wndCallStack != nullptr)
        m_wndCallStack->Clear();
}

void CMainFrame::InstallKeyTable()
{
    wxAcceleratorTable table = MakeAcceleratorTable(KeyTableOfMode(m_nShownMode));
    SetAcceleratorTable(table);
}

bool CMainFrame::HasDocumentWindow() const
{
    return GetNotebook() != nullptr && GetNotebook()->GetPageCount() > 0;
}

void CMainFrame::ShowMenuBar(bool documentBar)
{
    wxMenuBar* old = GetMenuBar();
    wxMenuBar* bar = wxXmlResource::Get()->LoadMenuBar(documentBar ? "IDR_LUATYPE" : "IDR_MAINFRAME");
    if (bar == nullptr)
        return;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        ApplyPrompts(bar->GetMenu(i));
    m_wndMDIClient.DetachPopups(old);
    m_wndMDIClient.UpdateMenuBar(bar, GetMode());
    SetMenuBar(bar);
    delete old;
    m_bDocumentMenu = documentBar;
    m_bHaveMenuBar = true;
    m_bRecentShown = false;
    RefreshRecentFiles();
    if (m_pDocumentSwitcher != nullptr)
        m_pDocumentSwitcher->ForgetMenu();
    if (m_pSessionKeeper != nullptr)
        m_pSessionKeeper->ForgetMenu();
}

void CMainFrame::UpdateMenuBarForDocuments()
{
    const bool documentBar = HasDocumentWindow();
    if (!m_bHaveMenuBar || documentBar != m_bDocumentMenu)
        ShowMenuBar(documentBar);
}

// Laid out again only if the bar changed the client area.
void CMainFrame::PrepareFirstShow()
{
    UpdateMenuBarForDocuments();
    if (GetClientSize() != GetLaidOutClientSize())
        UpdateLayout();
}

// The recent files replace the "Recent File" placeholder in the File menu, numbered from 1.
void CMainFrame::RefreshRecentFiles()
{
    wxMenuBar* bar = GetMenuBar();
    wxFileHistory* history = GetDocumentManager() != nullptr ? GetDocumentManager()->GetFileHistory() : nullptr;
    if (bar == nullptr || bar->GetMenuCount() == 0 || history == nullptr)
        return;
    std::vector<wxString> files;
    for (size_t i = 0; i < history->GetCount(); ++i)
        files.push_back(history->GetHistoryFile(i));
    // Idle turns come here by the thousand: a menu is rebuilt only when the list changed.
    if (m_bRecentShown && files == m_arrRecentShown)
        return;
    m_arrRecentShown = files;
    m_bRecentShown = true;
    wxMenu* file = bar->GetMenu(0);
    int position = -1;
    for (size_t i = 0; i < file->GetMenuItemCount();) {
        const int id = file->FindItemByPosition(i)->GetId();
        if (id >= wxID_FILE1 && id <= wxID_FILE9) {
            if (position < 0)
                position = static_cast<int>(i);
            file->Destroy(id);
        } else {
            ++i;
        }
    }
    if (position < 0)
        return;
    if (files.empty())
        file->Insert(position, wxID_FILE1, "Recent File", FindCommandByNumber(ID_FILE_MRU_FILE1)->prompt);
    for (size_t i = 0; i < files.size(); ++i) {
        // The number is the mnemonic; an ampersand of the path is shown as it is.
        wxString path = TextFromBytes(WxFilePath::ToBytes(files[i]));
        path.Replace("&", "&&", true);
        const wxString label = wxString::Format("&%zu %s", i + 1, path);
        file->Insert(position + static_cast<int>(i), wxID_FILE1 + static_cast<int>(i), label, "Open this document");
    }
}

void CMainFrame::OnUpdateFrameTitle(bool addToTitle)
{
    CLuaView* view = addToTitle ? GetActiveLuaView() : nullptr;
    if (view != nullptr && view->GetDocument() != nullptr) {
        const wxString name = view->GetDocument()->GetUserReadableName();
        UpdateTitle(&name);
    } else {
        UpdateTitle(nullptr);
    }
}

void CMainFrame::UpdateTitle(const wxString* documentName)
{
    static constexpr size_t kTitleLimit = 516 - 1;
    wxString title;
    if (GetMode() != UIMODE_NOPROJECT)
        title << TextFromBytes(m_project.GetProjectName()) << " - ";
    title << AppTexts::kBaseTitle;
    if (GetMode() == UIMODE_RUN)
        title << " [run] ";
    else if (GetMode() == UIMODE_BREAK)
        title << " [break] ";
    if (documentName != nullptr)
        title << " - [" << *documentName << "]";
    if (title.length() > kTitleLimit)
        title.Truncate(kTitleLimit);
    if (title != m_strTitle) {
        m_strTitle = title;
        SetTitle(title);
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    m_session.CheckRunEnd();
    UpdateMenuBarForDocuments();
    RefreshRecentFiles();
    if (m_pDocumentSwitcher != nullptr)
        m_pDocumentSwitcher->Update(GetMenuBar());
    if (m_pSessionKeeper != nullptr)
        m_pSessionKeeper->UpdateMenu(GetMenuBar());
    OnUpdateFrameTitle(true);
    event.Skip();
}

void CMainFrame::UpdateIndicators()
{
    if (m_wndStatusBar == nullptr || !m_wndStatusBar->IsShown())
        return;
    static const struct { wxKeyCode key; const char* text; } indicators[] = {
        {WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}};
    for (int i = 0; i < 3; ++i) {
        const wxString text = wxGetKeyState(indicators[i].key) ? indicators[i].text : "";
        if (m_wndStatusBar->GetStatusText(i + 2) != text)
            m_wndStatusBar->SetStatusText(text, i + 2);
    }
    UpdateCaretPane();
}

void CMainFrame::UpdateCaretPane()
{
    if (m_wndStatusBar == nullptr)
        return;
    wxString text;
    if (CLuaView* view = GetActiveLuaView()) {
        int line = 0;
        int column = 0;
        view->GetEditor().GetCaretLineColumn(line, column);
        text.Printf("Ln %d, Col %d", line, column);
    }
    if (m_wndStatusBar->GetStatusText(1) != text)
        m_wndStatusBar->SetStatusText(text, 1);
}

// ---- commands -------------------------------------------------------------------------------

bool CMainFrame::ProjectHasFiles() const
{
    return !m_project.GetFiles().empty();
}

static bool IsViewCommand(int number)
{
    switch (number) {
    case ID_EDIT_UNDO: case ID_EDIT_REDO: case ID_EDIT_CUT: case ID_EDIT_COPY: case ID_EDIT_PASTE:
    case ID_EDIT_CLEAR: case ID_EDIT_SELECT_ALL: case ID_TOGGLE_BREAKPOINT: case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW: case ID_EDIT_TOGGLE_COMMENT: case ID_VIEW_ZOOM_IN: case ID_VIEW_ZOOM_OUT:
    case ID_VIEW_ZOOM_RESET:
        return true;
    default:
        return false;
    }
}

bool CMainFrame::IsCommandEnabled(int number)
{
    const bool documentActive = GetDocumentManager() != nullptr && GetDocumentManager()->GetCurrentDocument() != nullptr;
    if (IsViewCommand(number)) {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr && view->IsCommandEnabled(WxIdOf(number));
    }
    switch (number) {
    case ID_FILE_CLOSE: case ID_FILE_SAVE: case ID_FILE_SAVE_AS:
        return documentActive;
    case ID_FILE_SAVE_PROJECT: case ID_FILE_SAVE_PROJECT_AS: case ID_FILE_CLOSE_PROJECT: case ID_DEBUG_BREAKPOINTS:
        return GetMode() != UIMODE_NOPROJECT;
    case ID_FILE_MRU_FILE1:
        return GetDocumentManager() != nullptr && GetDocumentManager()->GetFileHistory() != nullptr &&
               GetDocumentManager()->GetFileHistory()->GetCount() > 0;
    case ID_WINDOW_CASCADE: case ID_WINDOW_TILE: case ID_WINDOW_ARRANGE: case ID_WINDOW_NEXT_RECENT:
    case ID_WINDOW_PREV_RECENT: case ID_WINDOW_NEXT_TAB: case ID_WINDOW_PREV_TAB:
        return HasDocumentWindow();
    case ID_NEXT_PANE: case ID_PREV_PANE: case ID_BUILD_STEP_INTO: case ID_BUILD_RUN_TO_CURSOR:
        return false;
    case ID_EDIT_FIND: case ID_EDIT_FIND_NEXT: case ID_EDIT_FIND_PREVIOUS: case ID_EDIT_REPLACE:
    case ID_EDIT_GOTO_LINE: {
        // Searching is the active document's, wherever the keyboard is.
        CLuaView* view = GetActiveLuaView();
        return view != nullptr && view->IsCommandEnabled(WxIdOf(number));
    }
    case ID_BUILD_COMPILE: {
        CLuaView* view = GetActiveLuaView();
        return view != nullptr && view->GetLuaDocument() != nullptr && view->GetLuaDocument()->HasProjectFile();
    }
    case ID_BUILD_BUILD: case ID_BUILD_REBUILD_ALL: case ID_BUILD_CLEAN: case ID_BUILD_EXECUTE:
        return ProjectHasFiles();
    case ID_BUILD_GO:
        // A second run never starts over one whose worker still exists.
        return ProjectHasFiles() && !m_session.IsRunActive() && GetAttachedSession() == nullptr;
    case ID_PROJECT_ADD_FILES: case ID_PROJECT_SETTINGS:
        // An attached session shows the Project menu even with no project open.
        return m_project.IsOpen();
    case ID_DEBUG_ATTACH:
        return m_pAttached == nullptr && !m_session.IsRunActive() && !m_pendingStop.IsPending() &&
               (GetMode() == UIMODE_NOPROJECT || GetMode() == UIMODE_PROJECT);
    case ID_DEBUG_RESTART:
        // A host's run is the host's: there is nothing to start again.
        return GetAttachedSession() == nullptr;
    case ID_DEBUG_GO: case ID_DEBUG_STEP_INTO: case ID_DEBUG_STEP_OVER: case ID_DEBUG_STEP_OUT:
    case ID_DEBUG_RUN_TO_CURSOR:
        return GetMode() == UIMODE_BREAK;
    case ID_DEBUG_BREAK:
        return GetMode() == UIMODE_RUN;
    case ID_DEBUG_STOP:
        // Its tool is there in every mode; there is something to stop only during a run.
        return GetMode() == UIMODE_RUN || GetMode() == UIMODE_BREAK || m_session.IsRunActive();
    case ID_EDIT_FIND_IN_FILES:
        return m_pFindInFiles != nullptr;
    default:
        return true;
    }
}

bool CMainFrame::IsCommandChecked(int number, bool& checkable)
{
    checkable = true;
    switch (number) {
    case ID_VIEW_TOOLBAR: return m_wndToolBar != nullptr && m_wndToolBar->IsShown();
    case ID_VIEW_STATUS_BAR: return m_wndStatusBar != nullptr && m_wndStatusBar->IsShown();
    case ID_VIEW_WORKSPACE: case ID_VIEW_OUTPUT: case ID_VIEW_CALLSTACK: case ID_VIEW_LOCALS: case ID_VIEW_WATCHES:
        return IsBarVisible(WxIdOf(number));
    case ID_DEBUG_BREAK_ON_ERRORS: return m_session.GetBreakOnErrors();
    default:
        checkable = false;
        return false;
    }
}

bool CMainFrame::UpdateCommandUI(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    if (id > wxID_FILE1 && id <= wxID_FILE9) {
        const wxFileHistory* history = GetDocumentManager()->GetFileHistory();
        event.Enable(history != nullptr && static_cast<size_t>(id - wxID_FILE1) < history->GetCount());
        return true;
    }
    const CommandInfo* command = FindCommandByWxId(id);
    if (command == nullptr)
        return false;
    event.Enable(IsCommandEnabled(command->number));
    bool checkable = false;
    const bool checked = IsCommandChecked(command->number, checkable);
    if (checkable)
        event.Check(checked);
    return true;
}

// Every command passes its enable rule first, whether it came from a menu, the tool bar or a
// key: a disabled command does nothing. The rest of the routing is the framework's (the active
// document window and its view, then the document manager, then this frame).
bool CMainFrame::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_UPDATE_UI) {
        if (UpdateCommandUI(static_cast<wxUpdateUIEvent&>(event)))
            return true;
    } else if (event.GetEventType() == wxEVT_MENU) {
        const CommandInfo* command = FindCommandByWxId(event.GetId());
        if (command != nullptr && EditFocusedText(command->number))
            return true;
        if (command != nullptr && !IsCommandEnabled(command->number))
            return true;
    }
    return CCJMDIFrameWnd::ProcessEvent(event);
}

// The key tables translate Ctrl+C, Ctrl+V and the like wherever the keyboard is; with the focus
// in a text other than the active document's editor (an output pane, a watch being typed, the
// document's find bar) the edit command is that text's, never the document's: a paste must not
// land in a file nobody is looking at.
bool CMainFrame::EditFocusedText(int number)
{
    if (!IsViewCommand(number) || number == ID_TOGGLE_BREAKPOINT || number == ID_FILE_PRINT ||
        number == ID_FILE_PRINT_PREVIEW)
        return false;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr)
        return false;
    if (CLuaView* view = GetActiveLuaView(); view != nullptr && focus == view->GetEditor().GetControl())
        return false;
    if (auto* text = dynamic_cast<wxStyledTextCtrl*>(focus)) {
        switch (number) {
        case ID_EDIT_COPY: text->Copy(); break;
        case ID_EDIT_SELECT_ALL: text->SelectAll(); break;
        case ID_EDIT_CUT: if (!text->GetReadOnly()) text->Cut(); break;
        case ID_EDIT_PASTE: if (!text->GetReadOnly()) text->Paste(); break;
        case ID_EDIT_UNDO: if (!text->GetReadOnly()) text->Undo(); break;
        case ID_EDIT_REDO: if (!text->GetReadOnly()) text->Redo(); break;
        case ID_EDIT_CLEAR: if (!text->GetReadOnly()) text->Clear(); break;
        case ID_VIEW_ZOOM_IN: text->ZoomIn(); break;
        case ID_VIEW_ZOOM_OUT: text->ZoomOut(); break;
        case ID_VIEW_ZOOM_RESET: text->SetZoom(0); break;
        default: break;
        }
        return true;
    }
    // A one-line text has no zoom: the keys zoom the document, as they would from its editor.
    const bool zoom = number == ID_VIEW_ZOOM_IN || number == ID_VIEW_ZOOM_OUT || number == ID_VIEW_ZOOM_RESET;
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus); entry != nullptr && !zoom) {
        switch (number) {
        case ID_EDIT_COPY: entry->Copy(); break;
        case ID_EDIT_SELECT_ALL: entry->SelectAll(); break;
        case ID_EDIT_CUT: entry->Cut(); break;
        case ID_EDIT_PASTE: entry->Paste(); break;
        case ID_EDIT_UNDO: entry->Undo(); break;
        case ID_EDIT_REDO: entry->Redo(); break;
        case ID_EDIT_CLEAR: {
            long from = 0, to = 0;
            entry->GetSelection(&from, &to);
            entry->Remove(from, to > from ? to : from + 1);
            break;
        }
        default: break;
        }
        return true;
    }
    return false;
}

void CMainFrame::RunCommand(int number)
{
    wxCommandEvent event(wxEVT_MENU, WxIdOf(number));
    event.SetEventObject(this);
    ProcessEvent(event);
}

void CMainFrame::OnCommand(wxCommandEvent& event)
{
    const CommandInfo* command = FindCommandByWxId(event.GetId());
    if (command == nullptr) {
        event.Skip();
        return;
    }
    CAttachedSession* attached = GetAttachedSession();
    switch (command->number) {
    case ID_FILE_NEW_PROJECT: OnNewProject(); break;
    case ID_FILE_OPEN_PROJECT: OnOpenProject(); break;
    case ID_FILE_SAVE_PROJECT: m_project.SaveProject(); break;
    case ID_FILE_SAVE_PROJECT_AS: m_project.SaveProjectAs(); FocusActiveEditor(); break;
    case ID_FILE_CLOSE_PROJECT: OnCloseProject(); break;
    case ID_APP_EXIT: Close(); break;
    case ID_FILE_CLOSE: CloseActiveDocument(); break;
    case ID_APP_ABOUT: wxGetApp().OnAppAbout(); FocusActiveEditor(); break;
    case ID_EDIT_FIND_IN_FILES: m_pFindInFiles->Ask(); break;
    case ID_PROJECT_ADD_FILES: m_project.AddFiles(); FocusActiveEditor(); break;
    case ID_PROJECT_SETTINGS: m_project.EditSettings(); FocusActiveEditor(); break;
    case ID_BUILD_COMPILE: OnCompile(); break;
    case ID_BUILD_BUILD: OnBuild(); break;
    case ID_BUILD_REBUILD_ALL: OnRebuildAll(); break;
    case ID_BUILD_CLEAN: m_project.Clean(); break;
    case ID_BUILD_GO: OnGo(); break;
    case ID_BUILD_EXECUTE: OnExecute(); break;
    case ID_DEBUG_GO: attached != nullptr ? attached->Resume() : m_session.Resume(); break;
    case ID_DEBUG_RESTART: OnRestart(); break;
    case ID_DEBUG_STOP: attached != nullptr ? attached->Detach() : m_pendingStop.Request(); break;
    case ID_DEBUG_BREAK: attached != nullptr ? attached->Break() : m_pendingBreak.Request(); break;
    case ID_DEBUG_STEP_INTO: attached != nullptr ? attached->StepInto() : m_session.StepInto(); break;
    case ID_DEBUG_STEP_OVER: attached != nullptr ? attached->StepOver() : m_session.StepOver(); break;
    case ID_DEBUG_STEP_OUT: attached != nullptr ? attached->StepOut() : m_session.StepOut(); break;
    case ID_DEBUG_RUN_TO_CURSOR: attached != nullptr ? attached->RunToCursor() : m_session.RunToCursor(); break;
    case ID_DEBUG_ATTACH: OnAttach(); break;
    case ID_DEBUG_BREAK_ON_ERRORS: SetBreakOnErrors(!m_session.GetBreakOnErrors()); break;
    case ID_DEBUG_BREAKPOINTS: OnBreakpointsList(); break;
    case ID_VIEW_TOOLBAR: case ID_VIEW_STATUS_BAR: case ID_VIEW_WORKSPACE: case ID_VIEW_OUTPUT:
    case ID_VIEW_CALLSTACK: case ID_VIEW_LOCALS: case ID_VIEW_WATCHES:
        TogglePane(command->number);
        break;
    case ID_WINDOW_CASCADE: case ID_WINDOW_TILE: case ID_WINDOW_ARRANGE:
        OnArrangeWindows(command->number);
        break;
    case ID_WINDOW_NEXT_RECENT: m_pDocumentSwitcher->StepRecent(false); break;
    case ID_WINDOW_PREV_RECENT: m_pDocumentSwitcher->StepRecent(true); break;
    case ID_WINDOW_NEXT_TAB: m_pDocumentSwitcher->StepTabOrder(false); break;
    case ID_WINDOW_PREV_TAB: m_pDocumentSwitcher->StepTabOrder(true); break;
    case ID_HELP_CONTACT: case ID_HELP_LUA_PDF: case ID_HELP_HOMEPAGE: case ID_HELP_LUA_HOMEPAGE:
        wxGetApp().OpenHelpTarget(command->number);
        break;
    default:
        event.Skip();
        break;
    }
}

void CMainFrame::CloseActiveDocument()
{
    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    if (GetDocumentManager() != nullptr)
        GetDocumentManager()->ProcessEvent(close);
}

// The open project's session is kept before a command can close it.
void CMainFrame::OnNewProject()
{
    m_pSessionKeeper->KeepProjectSession();
    const bool made = m_project.NewProject();
    if (made) {
        ProjectOpened();
        m_pSessionKeeper->ProjectMade();
    }
    FocusActiveEditor();
}

void CMainFrame::OnOpenProject()
{
    m_pSessionKeeper->KeepProjectSession();
    const bool opened = m_project.OpenProject();
    if (opened) {
        ProjectOpened();
        m_pSessionKeeper->RestoreProjectSession();
    }
    FocusActiveEditor();
}

bool CMainFrame::OpenProjectPath(const std::string& path)
{
    m_pSessionKeeper->KeepProjectSession();
    if (!m_project.OpenProjectFile(path))
        return false;
    ProjectOpened();
    m_pSessionKeeper->RestoreProjectSession();
    FocusActiveEditor();
    return true;
}

bool CMainFrame::ReopenLastProject()
{
    return m_pSessionKeeper->ReopenLastProject();
}

void CMainFrame::KeepSessionForNextStart()
{
    m_pSessionKeeper->FrameClosing();
    SaveLayout();
}

void CMainFrame::ProjectOpened()
{
    m_session.SetProjectOpen(true);
    if (m_wndWorkspace != nullptr)
        m_wndWorkspace->EnableTree(true);
    OnUpdateFrameTitle(true);
}

// A dialog gives the keyboard back to whatever the toolkit picks (the tab strip, often); the
// user expects to type on in the document in front.
void CMainFrame::FocusActiveEditor()
{
    if (CLuaView* view = GetActiveLuaView())
        view->Activate();
}

void CMainFrame::OnCloseProject()
{
    m_pSessionKeeper->KeepProjectSession();
    if (m_project.CloseProject()) {
        m_pSessionKeeper->ProjectClosed();
        m_session.SetProjectOpen(false);
        if (m_wndWorkspace != nullptr)
            m_wndWorkspace->EnableTree(false);
        OnUpdateFrameTitle(true);
    }
    FocusActiveEditor();
}

void CMainFrame::OnCompile()
{
    CLuaView* view = GetActiveLuaView();
    CLuaDoc* doc = view != nullptr ? view->GetLuaDocument() : nullptr;
    if (doc == nullptr)
        return;
    if (doc->IsModified())
        doc->DoFileSave();
    if (CProjectFile* entry = doc->GetProjectFile())
        m_project.CompileFile(*entry);
}

void CMainFrame::OnBuild()
{
    wxGetApp().SaveModifiedFiles();
    m_project.BuildProject();
}

void CMainFrame::OnRebuildAll()
{
    m_project.Clean();
    OnBuild();
}

void CMainFrame::OnGo()
{
    m_session.Go();
}

void CMainFrame::OnExecute()
{
    wxGetApp().SaveModifiedFiles();
    if (m_project.BuildProject())
        GetDebugger().ExecuteProgram();
}

void CMainFrame::OnRestart()
{
    m_pendingStop.Request([this] {
        if (ProjectHasFiles())
            OnGo();
    });
}

// Documents are tabs: Tile puts every document side by side, Cascade gathers them into one tab
// group again, and Arrange Icons (there are no minimised windows) does the same as Cascade.
void CMainFrame::OnArrangeWindows(int number)
{
    wxAuiNotebook* notebook = GetNotebook();
    if (notebook == nullptr || notebook->GetPageCount() == 0)
        return;
    if (number == ID_WINDOW_TILE) {
        const int selection = notebook->GetSelection();
        for (size_t i = 1; i < notebook->GetPageCount(); ++i)
            notebook->Split(i, wxRIGHT);
        if (selection >= 0)
            notebook->SetSelection(static_cast<size_t>(selection));
        return;
    }
    // Taking every page out and putting it back leaves one tab control in the old order.
    std::vector<std::pair<wxWindow*, wxString>> pages;
    wxWindow* selected = notebook->GetCurrentPage();
    while (notebook->GetPageCount() > 0) {
        pages.emplace_back(notebook->GetPage(0), notebook->GetPageText(0));
        notebook->RemovePage(0);
    }
    for (const auto& [page, text] : pages)
        notebook->AddPage(page, text, page == selected);
}

void CMainFrame::TogglePane(int number)
{
    if (number == ID_VIEW_TOOLBAR || number == ID_VIEW_STATUS_BAR) {
        wxWindow* bar = number == ID_VIEW_TOOLBAR ? static_cast<wxWindow*>(m_wndToolBar) : m_wndStatusBar;
        if (bar != nullptr) {
            bar->Show(!bar->IsShown());
            SendSizeEvent();
            m_mgr.Update();
        }
        return;
    }
    ShowControlBar(WxIdOf(number), !IsBarVisible(WxIdOf(number)));
}

void CMainFrame::OnPaneClose(wxAuiManagerEvent& event)
{
    // The pane's close button hides it, as View does; the check mark follows.
    event.Skip();
}

// Stops the run (after asking), saves the layout, offers to save the project, then lets the
// framework close the documents and the window.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    // A run can be active in mode 1 too, after a project was opened during it.
    if (GetMode() == UIMODE_RUN || GetMode() == UIMODE_BREAK || m_session.IsRunActive()) {
        if (ShowMessageBox(AppTexts::kStopDebugger, wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK &&
            event.CanVeto()) {
            event.Veto();
            return;
        }
    }
    // Closing detaches: the host runs on, and the watches return to the IDE's own list.
    if (CAttachedSession* attached = GetAttachedSession())
        attached->Detach();
    if (GetMode() == UIMODE_RUN || GetMode() == UIMODE_BREAK || m_session.IsRunActive()) {
        // The window never waits for a program inside a C call: the close comes back once the
        // run has ended.
        if (event.CanVeto()) {
            event.Veto();
            m_pendingStop.Request([this] { Close(); });
            return;
        }
        m_session.Stop();
    }
    m_pSessionKeeper->FrameClosing();
    SaveLayout();
    if (GetMode() != UIMODE_NOPROJECT)
        m_project.PromptSave();
    event.Skip();
}

// ---- Debug > Attach to Program... ------------------------------------------------------------

int CMainFrame::GetMode() const
{
    return m_pAttached != nullptr && m_pAttached->IsActive() ? m_pAttached->GetMode() : m_session.GetMode();
}

CAttachedSession* CMainFrame::GetAttachedSession() const
{
    return m_pAttached != nullptr && m_pAttached->IsActive() ? m_pAttached.get() : nullptr;
}

IPausedSession& CMainFrame::PanesSession()
{
    if (CAttachedSession* attached = GetAttachedSession())
        return *attached;
    return m_session;
}

// The address typed last comes back; a failed attach keeps it too, to be mended.
void CMainFrame::OnAttach()
{
    wxString address = AgentAddress::kDefault;
    wxConfigBase* config = wxConfigBase::Get(false);
    if (config != nullptr)
        config->Read(AppTexts::kAttachAddressKey, &address, address);
    wxTextEntryDialog dialog(this, AppTexts::kAttachPrompt, AppTexts::kAttachTitle, address);
    const int answer = ShowModalDialog(dialog);
    const wxString typed = dialog.GetValue().Strip(wxString::both);
    FocusActiveEditor();
    if (answer != wxID_OK || typed.empty())
        return;
    if (config != nullptr) {
        config->Write(AppTexts::kAttachAddressKey, typed);
        config->Flush();
    }
    AttachToProgram(typed.utf8_string());
}

bool CMainFrame::AttachToProgram(const std::string& address)
{
    if (!IsCommandEnabled(ID_DEBUG_ATTACH))
        return false;
    std::vector<std::string> watches;
    for (const DebugWatchRow& watch : m_session.GetWatches())
        watches.push_back(watch.expression);
    // The session is the frame's before it attaches: the view calls of the attach ask for it.
    m_pAttached = std::make_unique<CAttachedSession>(m_project, *this, watches);
    m_pAttached->SetRequestTimeout(10000);
    SetPanesSession(m_pAttached.get());
    std::string problem;
    if (!m_pAttached->Attach(address, m_session.GetBreakOnErrors(), problem)) {
        AttachEnded();
        if (!problem.empty())
            problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
        ShowMessage(problem + ".");
        return false;
    }
    std::weak_ptr<bool> alive = m_pAlive;
    m_pAttached->SetArrival([this, alive] {
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([this, alive] {
                if (auto flag = alive.lock(); flag && *flag && m_pAttached != nullptr)
                    m_pAttached->Serve();
            });
    });
    return true;
}

// The session whose stop the call stack, Watches and Locals panes show and act on.
void CMainFrame::SetPanesSession(IPausedSession* pSession)
{
    if (m_wndCallStack != nullptr)
        m_wndCallStack->SetSession(pSession);
    if (m_wndWatches != nullptr)
        m_wndWatches->GetList()->SetSession(pSession);
    if (m_wndLocals != nullptr)
        m_wndLocals->SetSession(pSession);
}

// The panes go back to the IDE's own session with the watches as they were left; the ended
// session goes once its own call has returned.
void CMainFrame::AttachEnded()
{
    if (m_pAttached == nullptr)
        return;
    SetPanesSession(&m_session);
    const std::vector<std::string> watches = m_pAttached->GetWatchExpressions();
    while (!m_session.GetWatches().empty())
        m_session.RemoveWatch(0);
    for (const std::string& expression : watches)
        m_session.AddWatch(expression);
    std::shared_ptr<CAttachedSession> ended(m_pAttached.release());
    CallAfter([ended] {});
    OnModeChanged(GetMode(), GetMode());
}

// The host names its chunks as it loaded them; a file that is there opens read-only (a
// document the user has open already stays as it is).
void CMainFrame::ShowOutsideSource(const std::string& path, int line)
{
    wxDocManager* manager = GetDocumentManager();
    wxString name;
    if (manager == nullptr || !FileSystem::IsRegularFile(path) || !WxFilePath::FromBytes(path, name))
        return;
    const bool wasOpen = manager->FindDocumentByPath(name) != nullptr;
    wxDocument* doc = manager->CreateDocument(name, wxDOC_SILENT);
    auto* view = doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
    if (view == nullptr)
        return;
    if (!wasOpen)
        view->GetEditor().SetReadOnly(true);
    view->Activate();
    view->GetEditor().SetCurrentLine(line);
}

// ---- shared views ---------------------------------------------------------------------------

void CMainFrame::ShowSourceLine(const char* path, int line)
{
    if (path == nullptr)
        return;
    if (CProjectFile* entry = m_project.FindFile(path))
        wxGetApp().ShowFileLine(entry, line);
}

int CMainFrame::GetHoverValue(const char* expression, wxString& value)
{
    std::string text;
    if (expression == nullptr || !PanesSession().GetHoverText(expression, text))
        return 0;
    value = TextFromBytes(text);
    return 1;
}

CLuaView* GetActiveLuaView()
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    if (frame == nullptr || frame->GetDocumentManager() == nullptr)
        return nullptr;
    wxAuiMDIChildFrame* child = frame->GetActiveChild();
    if (child == nullptr)
        return nullptr;
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    return docChild != nullptr ? dynamic_cast<CLuaView*>(docChild->GetView()) : nullptr;
}

// ---- the project's prompts, build log and workspace ------------------------------------------

void CMainFrame::ShowMessage(const std::string& text)
{
    ShowMessageBox(TextFromBytes(text), wxOK, this);
}

bool CMainFrame::AskYesNo(const std::string& text)
{
    return ShowMessageBox(TextFromBytes(text), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

static bool AskOnePath(const CFileDialogRequest& request, std::string& path, wxWindow* parent)
{
    wxArrayString paths;
    if (!ShowFileDialog(request, paths, parent) || paths.empty())
        return false;
    path = WxFilePath::ToBytes(paths[0]);
    return true;
}

bool CMainFrame::AskOpenProjectPath(std::string& path)
{
    CFileDialogRequest request;
    request.message = "Open Project";
    request.defaultDir = wxGetCwd();
    request.wildcard = kProjectFilter;
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    return AskOnePath(request, path, this);
}

bool CMainFrame::AskSaveProjectPath(const std::string& initial, std::string& path)
{
    CFileDialogRequest request;
    request.message = "Save Project As";
    const wxFileName name(WxFilePath::FromBytes(initial));
    request.defaultDir = name.GetPath();
    request.defaultFile = name.GetFullName();
    request.wildcard = kProjectFilter;
    request.style = wxFD_SAVE;
    if (!AskOnePath(request, path, this))
        return false;
    if (wxFileName(WxFilePath::FromBytes(path)).GetExt().empty())
        path += ".lpr";
    return true;
}

bool CMainFrame::AskAddFiles(std::vector<std::string>& paths)
{
    CFileDialogRequest request;
    request.message = "Add files to project";
    request.defaultDir = m_project.IsOpen() ? WxFilePath::FromBytes(m_project.GetProjectDir()) : wxGetCwd();
    request.wildcard = kLuaFilter;
    request.style = wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST;
    wxArrayString chosen;
    if (!ShowFileDialog(request, chosen, this))
        return false;
    paths.clear();
    for (const wxString& p : chosen)
        paths.push_back(WxFilePath::ToBytes(p));
    return !paths.empty();
}

bool CMainFrame::AskNewProject(CNewProjectAnswers& answers)
{
    return CNewProjectDlg::Ask(this, answers);
}

bool CMainFrame::AskSettings(CProjectSettings& settings)
{
    return CProjectSettingsDlg::Ask(this, settings);
}

void CMainFrame::TreeRemoveAll()
{
    if (m_wndWorkspace != nullptr)
        m_wndWorkspace->GetTree()->RemoveAll();
}

void CMainFrame::TreeSetRoot(const std::string& projectName)
{
    if (m_wndWorkspace != nullptr)
        m_wndWorkspace->GetTree()->SetProjectName(projectName);
}

void CMainFrame::TreeAddFile(const std::string& displayName, CProjectFile* entry)
{
    if (m_wndWorkspace != nullptr)
        m_wndWorkspace->GetTree()->AddFile(displayName, entry);
}

void CMainFrame::CloseFileView(CProjectFile& entry)
{
    if (CLuaView* view = wxGetApp().FindFileView(&entry))
        view->CloseFrame();
}

void CMainFrame::RefreshBreakpointMarkers(CProjectFile& entry)
{
    if (CLuaView* view = wxGetApp().FindFileView(&entry))
        entry.ApplyBreakpointMarkers(view->GetEditor());
}

// The open editors' markers are where their breakpoints are now: the list starts from them.
void CMainFrame::OnBreakpointsList()
{
    for (const auto& entry : m_project.GetFiles())
        if (CLuaView* view = wxGetApp().FindFileView(entry.get()))
            view->GetEditor().SyncBreakpoints(*entry);
    CBreakpointsDlg::Show(this, m_project, [this](CProjectFile& entry) { RefreshBreakpointMarkers(entry); });
    FocusActiveEditor();
}

// A build or a run whose messages nobody can see is no use: a hidden output pane comes back.
void CMainFrame::ShowOutputPane()
{
    if (m_wndOutput != nullptr && !IsBarVisible(m_wndOutput->GetId()))
        ShowControlBar(m_wndOutput->GetId(), true);
}

void CMainFrame::ActivateBuildTab()
{
    ShowOutputPane();
    if (m_wndOutput != nullptr)
        m_wndOutput->ActivateTab(OUTPUT_TAB_BUILD);
}

void CMainFrame::ClearBuildTab()
{
    if (m_wndOutput != nullptr)
        m_wndOutput->ClearTab(OUTPUT_TAB_BUILD);
}

void CMainFrame::AppendBuildText(const std::string& text)
{
    if (m_wndOutput != nullptr)
        m_wndOutput->AppendTabText(OUTPUT_TAB_BUILD, text);
}

// ---- IDebuggerUI ----------------------------------------------------------------------------

void CMainFrame::ActivateDebugTab()
{
    ShowOutputPane();
    if (m_wndOutput != nullptr)
        m_wndOutput->ActivateTab(OUTPUT_TAB_DEBUG);
}

void CMainFrame::ClearDebugTab()
{
    if (m_wndOutput != nullptr)
        m_wndOutput->ClearTab(OUTPUT_TAB_DEBUG);
}

bool CMainFrame::GetCursorTarget(CProjectFile*& entry, int& caretLine)
{
    CLuaView* view = GetActiveLuaView();
    CLuaDoc* doc = view != nullptr ? view->GetLuaDocument() : nullptr;
    CProjectFile* found = doc != nullptr ? doc->GetProjectFile() : nullptr;
    if (found == nullptr)
        return false;
    entry = found;
    caretLine = view->GetEditor().GetCaretLine();
    return true;
}

// ---- the debug session's view ----------------------------------------------------------------

intptr_t CMainFrame::WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return m_session.WindowProc(msg, wParam, lParam);
}

void CMainFrame::ServeCarrier()
{
    m_session.Serve();
}

void CMainFrame::BeforeBuild()
{
    wxGetApp().SaveModifiedFiles();
}

// A resume keeps the call stack's rows for a short while: a step that stops again soon
// rewrites only the rows that changed, a longer run shows the pane cleared.
void CMainFrame::OnModeChanged(int, int)
{
    // Two sessions tell of modes: while one is attached to a host, its mode is the window's.
    const int mode = GetMode();
    SetMode(mode);
    // An attached host reads its own input.
    if (m_wndOutput != nullptr)
        m_wndOutput->EnableInput((mode == UIMODE_RUN || mode == UIMODE_BREAK) && m_pAttached == nullptr);
    ShowErrorStop(mode);
    m_pendingBreak.OnModeChanged(mode);
    if (mode == UIMODE_RUN) {
        m_runTimer.StartOnce(100);
        return;
    }
    m_runTimer.Stop();
    if (mode != UIMODE_BREAK && m_wndCallStack != nullptr)
        m_wndCallStack->Clear();
}

// A stop at an error says so in the status bar and the Debug tab; the next mode puts the status
// bar back.
void CMainFrame::ShowErrorStop(int mode)
{
    CAttachedSession* attached = GetAttachedSession();
    const bool errorStop = attached != nullptr ? attached->StoppedAtError() : m_session.StoppedAtError();
    if (mode == UIMODE_BREAK && errorStop) {
        const std::string text =
            AppTexts::kStoppedAtError + (attached != nullptr ? attached->GetErrorMessage() : m_session.GetErrorMessage());
        SetStatusText(wxString::FromUTF8(text), 0);
        if (m_wndOutput != nullptr) {
            m_wndOutput->ActivateTab(OUTPUT_TAB_DEBUG);
            m_wndOutput->AppendTabText(OUTPUT_TAB_DEBUG, text + "\n");
        }
        m_bErrorShown = true;
    } else if (m_bErrorShown) {
        m_bErrorShown = false;
        SetStatusText(AppTexts::kReady, 0);
    }
}

void CMainFrame::OnShowPosition(const std::string& file, int line)
{
    if (GetAttachedSession() != nullptr && m_project.FindFile(file) == nullptr)
        ShowOutsideSource(file, line);
    else
        ShowSourceLine(file.c_str(), line);
}

void CMainFrame::OnCallStack(const std::vector<DebugStackRow>& rows, int selection)
{
    if (m_wndCallStack != nullptr)
        m_wndCallStack->ShowRows(rows, selection);
}

void CMainFrame::OnLocals(const std::vector<DebugLocalRow>& locals)
{
    if (m_wndLocals != nullptr)
        m_wndLocals->ShowLocals(locals);
}

void CMainFrame::OnWatches(const std::vector<DebugWatchRow>& watches)
{
    if (m_wndWatches != nullptr)
        m_wndWatches->ShowWatches(watches);
}

// Every byte of it: the Debug tab shows a NUL as it shows any control character.
void CMainFrame::OnOutput(const char* text, size_t length, DebugOutputKind)
{
    if (m_wndOutput != nullptr)
        m_wndOutput->AppendTabText(OUTPUT_TAB_DEBUG, std::string(text, length));
}

void CMainFrame::OnRunEnded(int)
{
    if (m_pAttached != nullptr && !m_pAttached->IsActive())
        AttachEnded();
}
