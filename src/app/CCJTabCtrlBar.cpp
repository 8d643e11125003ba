// The tabbed bar: a notebook with its tabs at the bottom, as the output panes have them.
#include "app/CCJTabCtrlBar.h"

bool CCJTabCtrlBar::OnCreate()
{
    m_pTabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    SetChild(m_pTabs);
    return true;
}

int CCJTabCtrlBar::AddView(const wxString& label, wxWindow* view)
{
    wxASSERT(view->GetParent() == m_pTabs);
    // Only the first page is selected on being added; a third view finds a count of 2, stays in
    // the background and gets index 2.
    m_pTabs->AddPage(view, label, m_pTabs->GetPageCount() == 0);
    return static_cast<int>(m_pTabs->GetPageCount()) - 1;
}

int CCJTabCtrlBar::GetViewCount() const
{
    return static_cast<int>(m_pTabs->GetPageCount());
}

wxWindow* CCJTabCtrlBar::GetView(int index) const
{
    // Tested while still signed, since -1 cast to size_t would be a huge page number.
    if (index < 0 || index >= GetViewCount())
        return nullptr;
    return m_pTabs->GetPage(static_cast<size_t>(index));
}

wxWindow* CCJTabCtrlBar::GetActiveView() const
{
    // With no page selected the index is -1, which GetView turns into null.
    return GetView(GetActiveIndex());
}

int CCJTabCtrlBar::GetActiveIndex() const
{
    return m_pTabs->GetSelection();
}

void CCJTabCtrlBar::SetActiveView(int index)
{
    // ChangeSelection, unlike SetSelection, sends no page-changing events.
    if (index >= 0 && index < GetViewCount() && index != GetActiveIndex())
        m_pTabs->ChangeSelection(static_cast<size_t>(index));
}

void CCJTabCtrlBar::SetTabImageList(wxImageList* images)
{
    // The notebook does not take ownership, so the caller must keep the list alive.
    m_pTabs->SetImageList(images);
}

CCJTabCtrlBar* CCJTabCtrlBar::FromView(wxWindow* view)
{
    // The walk starts at the view itself, so a bar yields itself.
    for (wxWindow* w = view; w != nullptr; w = w->GetParent())
        if (CCJTabCtrlBar* bar = dynamic_cast<CCJTabCtrlBar*>(w))
            return bar;
    return nullptr;
}
