// The watch list has two columns, Name 70 and Value 300 pixels, and starts with the new-watch row.
#include "app/CWatchesBar.h"

#include "app/CWatchList.h"

bool CWatchesBar::OnCreate()
{
    m_wndList = new CWatchList(this, IDC_WATCH_LIST, wxBORDER_THEME);
    SetChild(m_wndList);
    m_wndList->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 70);
    m_wndList->InsertColumn(1, "Value", wxLIST_FORMAT_LEFT, 300);
    m_wndList->AddNewWatchRow();
    Bind(wxEVT_LIST_END_LABEL_EDIT, &CWatchesBar::OnEndLabelEdit, this, IDC_WATCH_LIST);
    return true;
}

void CWatchesBar::ShowWatches(const std::vector<DebugWatchRow>& watches)
{
    m_wndList->ShowWatches(watches);
}

// The list never stores the edited text itself: OnEndEdit writes the label (or deletes the row).
void CWatchesBar::OnEndLabelEdit(wxListEvent& event)
{
    event.Veto();
    if (event.IsEditCancelled())
        return;
    m_wndList->OnEndEdit(event.GetIndex(), event.GetLabel().utf8_string());
}
