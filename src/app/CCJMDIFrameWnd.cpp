// Docking over wxAuiManager: the MDI client notebook is the centre pane, every bar a side pane
// named after its control id, so a saved perspective finds its panes again.
#include "app/CCJMDIFrameWnd.h"

#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/tokenzr.h>

#include "app/CCJControlBar.h"

CCJMDIFrameWnd::CCJMDIFrameWnd() = default;

CCJMDIFrameWnd::~CCJMDIFrameWnd()
{
    // The manager goes before the frame's own end, which would otherwise reach back into it.
    m_mgr.Unbind(wxEVT_SIZE, &CCJMDIFrameWnd::OnManagedSize, this);
    m_mgr.UnInit();
}

bool CCJMDIFrameWnd::Create(wxDocManager* manager, const wxString& title, const wxSize& size)
{
    // The Window menu is the program's own, so the AUI frame adds none.
    if (!CDocParentFrameBase::Create(manager, nullptr, wxID_ANY, title, wxDefaultPosition, size,
                                     wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
        return false;
    m_mgr.SetManagedWindow(this);
    // Ahead of the manager's own handler, which it reaches only through Skip.
    m_mgr.Bind(wxEVT_SIZE, &CCJMDIFrameWnd::OnManagedSize, this);
    m_mgr.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    return true;
}

// The toolkit sends a second size event as the window is mapped, with the client area as it
// was: laying every pane out and repainting it again would cost tens of milliseconds before
// the first paint. Everything that changes the panes without a new client area updates the
// manager itself. The frame's own handlers (its saved placement) still see every event.
void CCJMDIFrameWnd::OnManagedSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    if (client == m_laidOutClientSize && client != wxSize()) {
        ProcessEventLocally(event);
        return;
    }
    m_laidOutClientSize = client;
    event.Skip();
}

void CCJMDIFrameWnd::UpdateLayout()
{
    m_mgr.Update();
    m_laidOutClientSize = GetClientSize();
}

void CCJMDIFrameWnd::SetInitialSize(int cyTop, int cyBottom, int cxLeft, int cxRight)
{
    m_arrInitialSize[0] = cyTop;
    m_arrInitialSize[1] = cyBottom;
    m_arrInitialSize[2] = cxLeft;
    m_arrInitialSize[3] = cxRight;
}

int CCJMDIFrameWnd::DockExtent(int side) const
{
    switch (side) {
    case CBRS_ALIGN_TOP: return m_arrInitialSize[0];
    case CBRS_ALIGN_BOTTOM: return m_arrInitialSize[1];
    case CBRS_ALIGN_LEFT: return m_arrInitialSize[2];
    default: return m_arrInitialSize[3];
    }
}

wxString CCJMDIFrameWnd::PaneName(int id)
{
    return wxString::Format("bar%d", id);
}

void CCJMDIFrameWnd::DockSizeBar(CCJControlBar* bar)
{
    const int side = bar->GetSide();
    const int allowed = m_nSizeBarSides & bar->GetDockingSides();
    const bool vertical = side == CBRS_ALIGN_LEFT || side == CBRS_ALIGN_RIGHT;
    const wxSize size = bar->GetDefaultSize();
    const wxSize best = vertical ? wxSize(DockExtent(side), size.y) : wxSize(size.x, DockExtent(side));

    wxAuiPaneInfo info;
    info.Name(PaneName(bar->GetId())).Caption(bar->GetCaption()).BestSize(best).FloatingSize(size)
        .MinSize(wxSize(40, 40)).CloseButton(true).MaximizeButton(false)
        .LeftDockable(allowed & CBRS_ALIGN_LEFT).RightDockable(allowed & CBRS_ALIGN_RIGHT)
        .TopDockable(allowed & CBRS_ALIGN_TOP).BottomDockable(allowed & CBRS_ALIGN_BOTTOM);
    switch (side) {
    case CBRS_ALIGN_LEFT: info.Left(); break;
    case CBRS_ALIGN_RIGHT: info.Right(); break;
    case CBRS_ALIGN_TOP: info.Top(); break;
    default: info.Bottom(); break;
    }
    m_mgr.AddPane(bar, info);
    m_arrBars.push_back(bar);
}

CCJControlBar* CCJMDIFrameWnd::FindBar(int id) const
{
    for (CCJControlBar* bar : m_arrBars)
        if (bar->GetId() == id)
            return bar;
    return nullptr;
}

bool CCJMDIFrameWnd::IsBarVisible(int id)
{
    CCJControlBar* bar = FindBar(id);
    return bar != nullptr && m_mgr.GetPane(bar).IsShown();
}

void CCJMDIFrameWnd::ShowControlBar(int id, bool show)
{
    CCJControlBar* bar = FindBar(id);
    if (bar == nullptr)
        return;
    m_mgr.GetPane(bar).Show(show);
    m_mgr.Update();
}

// "toolbar=1;statusbar=1|" followed by the AUI perspective.
wxString CCJMDIFrameWnd::SaveBarState()
{
    const bool toolBar = GetToolBar() != nullptr && GetToolBar()->IsShown();
    const bool statusBar = GetStatusBar() != nullptr && GetStatusBar()->IsShown();
    return wxString::Format("toolbar=%d;statusbar=%d|", toolBar, statusBar) + m_mgr.SavePerspective();
}

bool CCJMDIFrameWnd::LoadBarState(const wxString& state)
{
    const wxString bars = state.BeforeFirst('|');
    const wxString perspective = state.AfterFirst('|');
    if (perspective.empty())
        return false;
    wxStringTokenizer tokens(bars, ";");
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        const bool shown = token.AfterFirst('=') != "0";
        if (token.StartsWith("toolbar=") && GetToolBar() != nullptr)
            GetToolBar()->Show(shown);
        else if (token.StartsWith("statusbar=") && GetStatusBar() != nullptr)
            GetStatusBar()->Show(shown);
    }
    // Applied at once: a layout pass between loading and updating would use the old docks.
    if (!m_mgr.LoadPerspective(perspective, true))
        return false;
    // A perspective names panes; the documents pane stays the centre whatever was saved.
    m_mgr.GetPane("documents").CenterPane().Show();
    m_mgr.Update();
    SendSizeEvent();
    return true;
}
