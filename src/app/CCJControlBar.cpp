// The sizable bar: a panel whose one child is kept at its client size by a sizer.
#include "app/CCJControlBar.h"

#include <wx/sizer.h>

#include "app/CCJMDIFrameWnd.h"

bool CCJControlBar::Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& defaultSize,
                           int side)
{
    if (!wxPanel::Create(parent, id, wxDefaultPosition, defaultSize, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    m_strCaption = caption;
    m_sizeDefault = defaultSize;
    m_nSide = side;
    m_nDockingSides = CBRS_ALIGN_ANY;
    SetName(caption);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    return OnCreate();
}

void CCJControlBar::SetChild(wxWindow* child)
{
    wxSizer* sizer = GetSizer();
    if (m_pChild != nullptr)
        sizer->Detach(m_pChild);
    m_pChild = child;
    if (child != nullptr)
        sizer->Add(child, 1, wxEXPAND);
    Layout();
}
