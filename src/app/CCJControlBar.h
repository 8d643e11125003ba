// A sizable docking bar with a caption and one child that fills it. Its window id is its
// control id, which is also the id of the View menu item that shows or hides it.
#pragma once

#include <wx/panel.h>
#include <wx/string.h>

class CCJMDIFrameWnd;

class CCJControlBar : public wxPanel {
public:
    CCJControlBar() = default;

    // `side` is one CBRS_ALIGN_... value: where DockSizeBar docks the bar. False on failure.
    bool Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& defaultSize, int side);

    // The window that fills the bar's client area and follows its size.
    void SetChild(wxWindow* child);
    wxWindow* GetChild() const { return m_pChild; }

    void EnableDockingOnSizeBar(int sides) { m_nDockingSides = sides; }
    int GetDockingSides() const { return m_nDockingSides; }
    int GetSide() const { return m_nSide; }
    const wxString& GetCaption() const { return m_strCaption; }
    const wxSize& GetDefaultSize() const { return m_sizeDefault; }

protected:
    // The bar's own creation, after the window exists: a derived bar creates its child here.
    virtual bool OnCreate() { return true; }

private:
    wxWindow* m_pChild = nullptr;
    wxString m_strCaption;
    wxSize m_sizeDefault;
    int m_nSide = 0;
    int m_nDockingSides = 0;
};
