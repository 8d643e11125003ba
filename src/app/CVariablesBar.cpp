// The locals list: three left-aligned columns, Name 70, Type 60 and Value 300 pixels.
#include "app/CVariablesBar.h"

#include "app/CCJListCtrl.h"
#include "editor/TextFromBytes.h"

bool CVariablesBar::OnCreate()
{
    m_wndList = new CCJListCtrl(this, IDC_LOCALS_LIST, wxBORDER_THEME);
    SetChild(m_wndList);
    m_wndList->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 70);
    m_wndList->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, 60);
    m_wndList->InsertColumn(2, "Value", wxLIST_FORMAT_LEFT, 300);
    return true;
}

void CVariablesBar::ShowLocals(const std::vector<DebugLocalRow>& locals)
{
    const long count = static_cast<long>(locals.size());
    for (long row = m_wndList->GetItemCount() - 1; row >= count; --row)
        m_wndList->DeleteItem(row);
    for (long row = 0; row < count; ++row) {
        const DebugLocalRow& local = locals[static_cast<size_t>(row)];
        if (row >= m_wndList->GetItemCount())
            m_wndList->InsertItem(row, wxString());
        SetCell(row, 0, TextFromBytes(local.name));
        SetCell(row, 1, TextFromBytes(local.type));
        SetCell(row, 2, TextFromBytes(local.value));
    }
}

void CVariablesBar::SetCell(long row, int column, const wxString& text)
{
    if (m_wndList->GetItemText(row, column) != text)
        m_wndList->SetItem(row, column, text);
}
