// The main window's place: read and written under "Window" in the per-user settings, fitted to
// the screens there are now.
#include "app/CWindowPlacement.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/frame.h>

namespace {
const char* const kX = "/Window/X";
const char* const kY = "/Window/Y";
const char* const kWidth = "/Window/Width";
const char* const kHeight = "/Window/Height";
const char* const kMaximized = "/Window/Maximized";

long Area(const wxRect& rect)
{
    return rect.IsEmpty() ? 0 : static_cast<long>(rect.width) * rect.height;
}

wxRect Centred(const wxRect& screen, const wxSize& size)
{
    const wxSize fitted(std::min(size.x, screen.width), std::min(size.y, screen.height));
    return wxRect(screen.x + (screen.width - fitted.x) / 2, screen.y + (screen.height - fitted.y) / 2, fitted.x,
                  fitted.y);
}
} // namespace

CWindowPlacement::CWindowPlacement(wxFrame& frame, const wxSize& defaultSize)
    : m_frame(frame), m_defaultSize(defaultSize)
{
    m_frame.Bind(wxEVT_SIZE, &CWindowPlacement::OnSize, this);
    m_frame.Bind(wxEVT_MOVE, &CWindowPlacement::OnMove, this);
}

std::vector<wxRect> CWindowPlacement::ScreenAreas()
{
    std::vector<wxRect> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        const wxRect area = display.GetClientArea();
        if (area.IsEmpty())
            continue;
        if (display.IsPrimary())
            screens.insert(screens.begin(), area);
        else
            screens.push_back(area);
    }
    return screens;
}

wxRect CWindowPlacement::Fit(const wxRect& saved, const std::vector<wxRect>& screens, const wxSize& defaultSize)
{
    if (screens.empty())
        return wxRect(wxPoint(0, 0), defaultSize);
    if (saved.width < kMinWidth || saved.height < kMinHeight)
        return Centred(screens.front(), defaultSize);
    const wxRect* best = nullptr;
    for (const wxRect& screen : screens)
        if (best == nullptr || Area(saved.Intersect(screen)) > Area(saved.Intersect(*best)))
            best = &screen;
    const wxRect shown = saved.Intersect(*best);
    if (shown.IsEmpty() || shown.width < kMinVisibleWidth || shown.height < kMinVisibleHeight)
        return Centred(screens.front(), defaultSize);
    // Wholly on that screen: no edge, and never the title bar, out of reach.
    wxRect fitted(saved.GetPosition(), wxSize(std::min(saved.width, best->width), std::min(saved.height, best->height)));
    fitted.x = std::clamp(fitted.x, best->x, best->GetRight() + 1 - fitted.width);
    fitted.y = std::clamp(fitted.y, best->y, best->GetBottom() + 1 - fitted.height);
    return fitted;
}

void CWindowPlacement::Restore(const wxConfigBase& config)
{
    long x = 0, y = 0, width = 0, height = 0;
    wxRect saved;
    if (config.Read(kX, &x) && config.Read(kY, &y) && config.Read(kWidth, &width) && config.Read(kHeight, &height))
        saved = wxRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    const wxRect place = Fit(saved, ScreenAreas(), m_defaultSize);
    m_frame.SetSize(place);
    m_normalRect = place;
    m_restoredRect = place;
    if (config.ReadBool(kMaximized, false))
        m_frame.Maximize(true);
}

void CWindowPlacement::Save(wxConfigBase& config) const
{
    const bool normal = !m_frame.IsMaximized() && !m_frame.IsIconized() && !m_frame.IsFullScreen();
    const wxRect rect = normal ? m_frame.GetRect() : m_normalRect;
    if (!rect.IsEmpty()) {
        config.Write(kX, static_cast<long>(rect.x));
        config.Write(kY, static_cast<long>(rect.y));
        config.Write(kWidth, static_cast<long>(rect.width));
        config.Write(kHeight, static_cast<long>(rect.height));
    }
    config.Write(kMaximized, m_frame.IsMaximized());
}

// A window sized before the window manager told its decorations' size is given them on top
// of the size asked for (GTK keeps the inside), so every restart would make it a title bar
// higher: it is brought back to the size saved, after the toolkit has served the size changes
// still under way (a change made among them is undone by the next).
void CWindowPlacement::UndoDecorationGrowth()
{
#ifdef __WXGTK__
    if (m_restoredRect.IsEmpty() || m_nCorrections >= kMaxCorrections || !m_frame.IsShown() || m_frame.IsMaximized())
        return;
    const wxSize decorations(m_frame.m_decorSize.left + m_frame.m_decorSize.right,
                             m_frame.m_decorSize.top + m_frame.m_decorSize.bottom);
    if (decorations == wxSize() || m_frame.GetSize() != m_restoredRect.GetSize() + decorations)
        return;
    ++m_nCorrections;
    m_frame.CallAfter([this] {
        if (!m_frame.IsMaximized() && !m_restoredRect.IsEmpty())
            m_frame.SetSize(m_restoredRect);
    });
#endif
}

void CWindowPlacement::NoteNormalRect()
{
    if (m_frame.IsShown() && !m_frame.IsMaximized() && !m_frame.IsIconized() && !m_frame.IsFullScreen())
        m_normalRect = m_frame.GetRect();
}

void CWindowPlacement::OnSize(wxSizeEvent& event)
{
    UndoDecorationGrowth();
    NoteNormalRect();
    event.Skip();
}

void CWindowPlacement::OnMove(wxMoveEvent& event)
{
    NoteNormalRect();
    event.Skip();
}
