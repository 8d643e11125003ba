// The output pane's tabs, the batched writing into them, and the jump from a message line.
#include "app/COutputBar.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/AppTexts.h"
#include "app/CCJMDIFrameWnd.h"
#include "app/CMainFrame.h"
#include "app/CProgramInputBox.h"
#include "app/CScintillaView.h"
#include "editor/CEditorHost.h"
#include "editor/CLuaView.h"
#include "project/MessageLocation.h"

namespace {
const char* const kTabLabels[COutputBar::TAB_COUNT] = {"Build", "Debug", "Find in Files"};
// Queued text waits at most this long, so output keeps flowing while the loop is busy.
constexpr int kPaintIntervalMs = 20;
// What one timer turn writes into a pane at most (a few milliseconds of the control's time),
// so a flood of output never holds the window for long; the rest follows a turn later.
constexpr size_t kMaxAppendPerTurn = 512 * 1024;
constexpr int kNextTurnMs = 1;
} // namespace

COutputBar::COutputBar() : m_timer(this)
{
    Bind(wxEVT_TIMER, &COutputBar::OnPaintTimer, this);
    // Key hooks pass up from the focused text pane through the bar.
    Bind(wxEVT_CHAR_HOOK, &COutputBar::OnCharHook, this);
}

COutputBar::~COutputBar()
{
    m_timer.Stop();
}

bool COutputBar::Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side)
{
    return CNotifyTabBar::Create(parent, id, caption, size, side);
}

// The Build tab is in front at the start; the other tabs' pages stay empty until MakeTab, so
// the first paint waits for none of their controls.
bool COutputBar::OnCreate()
{
    if (!CNotifyTabBar::OnCreate())
        return false;
    m_arrViews[TAB_BUILD] = AddView<CScintillaView>(wxString::FromUTF8(kTabLabels[TAB_BUILD]));
    for (int tab = TAB_BUILD + 1; tab < TAB_COUNT; ++tab) {
        m_arrPaneIds[tab] = CScintillaView::ReservePaneId();
        m_arrPages[tab] = new wxPanel(GetTabParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL | wxNO_BORDER);
        m_arrPages[tab]->SetSizer(new wxBoxSizer(wxVERTICAL));
        AddView(wxString::FromUTF8(kTabLabels[tab]), m_arrPages[tab]);
    }
    GetTabParent()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &COutputBar::OnPageChanging, this);
    m_arrViews[TAB_BUILD]->GetEditor().GetControl()->Bind(wxEVT_PAINT, &COutputBar::OnFirstPaint, this);
    return true;
}

void COutputBar::OnFirstPaint(wxPaintEvent& event)
{
    event.Skip();
    m_arrViews[TAB_BUILD]->GetEditor().GetControl()->Unbind(wxEVT_PAINT, &COutputBar::OnFirstPaint, this);
    CallAfter([this] { MakeAllTabs(); });
}

// A tab chosen by the user (a click, the keys of the tab row) has its pane before it shows.
void COutputBar::OnPageChanging(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == GetTabParent())
        MakeTab(event.GetSelection());
}

void COutputBar::MakeAllTabs()
{
    for (int tab = 0; tab < TAB_COUNT; ++tab)
        MakeTab(tab);
}

CScintillaView* COutputBar::MakeTab(int tab)
{
    if (tab < 0 || tab >= TAB_COUNT)
        return nullptr;
    if (m_arrViews[tab] != nullptr || m_arrPages[tab] == nullptr)
        return m_arrViews[tab];
    wxPanel* page = m_arrPages[tab];
    page->Freeze();
    if (tab == TAB_DEBUG) {
        MakeDebugPage(page);
    } else {
        m_arrViews[tab] = new CScintillaView(page, m_arrPaneIds[tab]);
        page->GetSizer()->Add(m_arrViews[tab], 1, wxEXPAND);
    }
    page->Layout();
    page->Thaw();
    return m_arrViews[tab];
}

// The Debug tab: the program's output above the field that types its input.
void COutputBar::MakeDebugPage(wxPanel* page)
{
    m_arrViews[TAB_DEBUG] = new CScintillaView(page, m_arrPaneIds[TAB_DEBUG]);
    m_pInputBox = new CProgramInputBox(page);
    m_pInputBox->SetHandlers(m_inputHandlers);
    m_pInputBox->Enable(m_bInputEnabled);
    page->GetSizer()->Add(m_arrViews[TAB_DEBUG], 1, wxEXPAND);
    page->GetSizer()->Add(m_pInputBox, 0, wxEXPAND);
}

CProgramInputBox* COutputBar::GetInputBox()
{
    MakeTab(TAB_DEBUG);
    return m_pInputBox;
}

void COutputBar::SetInputHandlers(CProgramInputBox::Handlers handlers)
{
    m_inputHandlers = std::move(handlers);
    if (m_pInputBox != nullptr)
        m_pInputBox->SetHandlers(m_inputHandlers);
}

void COutputBar::EnableInput(bool enable)
{
    m_bInputEnabled = enable;
    if (m_pInputBox != nullptr)
        m_pInputBox->Enable(enable);
}

void COutputBar::EchoInput(const std::string& text)
{
    AppendTabText(TAB_DEBUG, text);
}

CScintillaView* COutputBar::GetTabView(int tab)
{
    if (MakeTab(tab) == nullptr)
        return nullptr;
    FlushPending();
    return m_arrViews[tab];
}

void COutputBar::ActivateTab(int tab)
{
    MakeTab(tab);
    if (tab != GetActiveIndex())
        SetActiveView(tab);
}

void COutputBar::ClearTab(int tab)
{
    if (tab < 0 || tab >= TAB_COUNT)
        return;
    m_arrPending[tab].clear();
    if (m_arrViews[tab] != nullptr)
        m_arrViews[tab]->ClearText();
}

// A tab that gets text gets its pane (a build, a run or a search uses it).
void COutputBar::AppendTabText(int tab, const std::string& text)
{
    if (MakeTab(tab) == nullptr || text.empty())
        return;
    m_arrPending[tab] += text;
    SchedulePaint();
}

// Text after a quiet spell is written at the loop's next turn (a prompt before the program
// reads its input shows at once); what follows it within an interval is gathered into one
// turn. Never written from here: text may come while the frame is being taken down.
void COutputBar::SchedulePaint()
{
    if (m_timer.IsRunning())
        return;
    const bool quiet = std::chrono::steady_clock::now() - m_lastTurn >= std::chrono::milliseconds(kPaintIntervalMs);
    m_timer.StartOnce(quiet ? kNextTurnMs : kPaintIntervalMs);
}

void COutputBar::OnPaintTimer(wxTimerEvent&)
{
    AppendTurn();
}

void COutputBar::AppendTurn()
{
    m_lastTurn = std::chrono::steady_clock::now();
    if (AppendSomePending())
        m_timer.StartOnce(kNextTurnMs);
}

// Writes up to kMaxAppendPerTurn of queued text, cut after a line where it can be; true when
// some is left.
bool COutputBar::AppendSomePending()
{
    bool left = false;
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        std::string& pending = m_arrPending[tab];
        if (pending.size() <= kMaxAppendPerTurn) {
            std::string text;
            text.swap(pending);
            if (!text.empty())
                m_arrViews[tab]->AppendText(text);
            continue;
        }
        size_t cut = pending.rfind('\n', kMaxAppendPerTurn - 1);
        cut = cut == std::string::npos ? kMaxAppendPerTurn : cut + 1;
        m_arrViews[tab]->AppendText(pending.data(), cut);
        pending.erase(0, cut);
        left = true;
    }
    return left;
}

void COutputBar::FlushPending()
{
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        if (m_arrPending[tab].empty())
            continue;
        std::string text;
        text.swap(m_arrPending[tab]);
        m_arrViews[tab]->AppendText(text);
    }
}

intptr_t COutputBar::OnViewNotify(CScintillaView* view, wxStyledTextEvent& event)
{
    if (view == m_arrViews[TAB_BUILD] || view == m_arrViews[TAB_DEBUG])
        return OnMessageNotify(view, event);
    if (view == m_arrViews[TAB_FIND])
        return OnFindNotify(view, event);
    return 0;
}

intptr_t COutputBar::OnMessageNotify(CScintillaView* view, wxStyledTextEvent& event)
{
    if (event.GetEventType() != wxEVT_STC_DOUBLECLICK)
        return 0;
    wxStyledTextCtrl* ctrl = view->GetEditor().GetControl();
    // The line under the mouse, not the caret's.
    const wxPoint client = ctrl->ScreenToClient(wxGetMousePosition());
    const CLuaEditor& editor = view->GetEditor();
    if (GoToMessage(editor.GetLine(editor.LineFromPoint(client))))
        FocusEditorAfterJump();
    return 0;
}

bool COutputBar::GoToMessage(const std::string& line)
{
    // The line that tells of a stop at an error names the error's position after its prefix.
    const std::string prefix = AppTexts::kStoppedAtError;
    const std::string message = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
    std::string file;
    int number = 0;
    if (!ParseMessageLocation(message, file, number))
        return false;
    CEditorHost::Get().ShowSourceLine(file.c_str(), number);
    return true;
}

void COutputBar::SetFindHandlers(std::function<bool(const std::string& line)> goToHit, std::function<void()> cancel)
{
    m_findGoToHit = std::move(goToHit);
    m_findCancel = std::move(cancel);
}

intptr_t COutputBar::OnFindNotify(CScintillaView* view, wxStyledTextEvent& event)
{
    if (event.GetEventType() != wxEVT_STC_DOUBLECLICK || !m_findGoToHit)
        return 0;
    const CLuaEditor& editor = view->GetEditor();
    const wxPoint client = editor.GetControl()->ScreenToClient(wxGetMousePosition());
    if (m_findGoToHit(editor.GetLine(editor.LineFromPoint(client))))
        FocusEditorAfterJump();
    return 0;
}

// The double-click's own handling gives the keyboard back to this pane after the jump; the
// editor shown takes it once that is over, so the user types on at the line.
void COutputBar::FocusEditorAfterJump()
{
    CallAfter([] {
        if (CLuaView* view = GetActiveLuaView())
            view->GetEditor().GetControl()->SetFocus();
    });
}

void COutputBar::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && m_findCancel)
        m_findCancel();
    event.Skip();
}
