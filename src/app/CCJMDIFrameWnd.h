// The document frame that docks sizable bars: documents are tabs in the centre (the AUI
// notebook of the MDI client), bars are AUI panes around it. The layout is saved as an AUI
// perspective together with the tool bar's and status bar's visibility.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

class CCJControlBar;

// Sides, combinable for the Enable... operations.
enum {
    CBRS_ALIGN_LEFT = 1,
    CBRS_ALIGN_RIGHT = 2,
    CBRS_ALIGN_TOP = 4,
    CBRS_ALIGN_BOTTOM = 8,
    CBRS_ALIGN_ANY = 15,
};

using CDocParentFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CCJMDIFrameWnd : public CDocParentFrameBase {
public:
    CCJMDIFrameWnd();
    ~CCJMDIFrameWnd() override;

    bool Create(wxDocManager* manager, const wxString& title, const wxSize& size);

    // Sides where tool bars and sizable bars may dock.
    void EnableDocking(int sides) { m_nDockingSides = sides; }
    void EnableDockingSizeBar(int sides) { m_nSizeBarSides = sides; }
    // Extents of the dock areas: heights of the top and bottom areas, widths of the left and
    // right ones.
    void SetInitialSize(int cyTop, int cyBottom, int cxLeft, int cxRight);
    // Docks the bar at the side its creation named; the layout is applied by UpdateLayout.
    void DockSizeBar(CCJControlBar* bar);
    // Lays every pane out for the client area as it is now, so that a size event for that same
    // area (the one the toolkit sends as the window is mapped) finds nothing left to do.
    void UpdateLayout();
    wxSize GetLaidOutClientSize() const { return m_laidOutClientSize; }

    bool IsBarVisible(int id);
    void ShowControlBar(int id, bool show);
    CCJControlBar* FindBar(int id) const;

    // The layout as one string, and back; false when the string does not fit the bars.
    wxString SaveBarState();
    bool LoadBarState(const wxString& state);

    wxAuiManager& GetDockManager() { return m_mgr; }

protected:
    static wxString PaneName(int id);

    wxAuiManager m_mgr;

private:
    int DockExtent(int side) const;
    void OnManagedSize(wxSizeEvent& event);

    int m_nDockingSides = CBRS_ALIGN_ANY;
    int m_nSizeBarSides = CBRS_ALIGN_ANY;
    int m_arrInitialSize[4] = {125, 125, 225, 225};
    std::vector<CCJControlBar*> m_arrBars;
    wxSize m_laidOutClientSize;   // the client area at the last size event laid out
};
