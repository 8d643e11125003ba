// The main window's size, position and maximised state kept in the per-user settings: saved
// when the window closes, brought back before it is first shown. A saved place that no screen
// shows any more (a monitor unplugged) or a size too small to work in gives the default place.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

class wxConfigBase;
class wxFrame;
class wxMoveEvent;
class wxSizeEvent;

class CWindowPlacement {
public:
    // The smallest window worth bringing back, and how much of it a screen must show.
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 300;
    static constexpr int kMinVisibleWidth = 120;
    static constexpr int kMinVisibleHeight = 60;

    // `defaultSize` is the size of a first start, centred on the primary screen.
    CWindowPlacement(wxFrame& frame, const wxSize& defaultSize);

    // Before the window is shown: the saved place, or the default one.
    void Restore(const wxConfigBase& config);
    void Save(wxConfigBase& config) const;

    // Where a saved window goes on these screens (their work areas, the primary first): the
    // saved rectangle, moved and cut to fit the screen that shows most of it; the default size
    // centred on the primary screen when it is too small or no screen shows enough of it.
    static wxRect Fit(const wxRect& saved, const std::vector<wxRect>& screens, const wxSize& defaultSize);
    static std::vector<wxRect> ScreenAreas();

private:
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void NoteNormalRect();
    void UndoDecorationGrowth();

    wxFrame& m_frame;
    wxSize m_defaultSize;
    // The place the window has when it is neither maximised nor minimised: what is saved, so
    // that a maximised window comes back to it when it is restored.
    wxRect m_normalRect;
    // The place given at start, and how often it was given again once the window was shown.
    static constexpr int kMaxCorrections = 3;
    wxRect m_restoredRect;
    int m_nCorrections = 0;
};
