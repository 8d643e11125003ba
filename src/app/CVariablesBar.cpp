// The locals list: three left-aligned columns, Name 70, Type 60 and Value 300 pixels.
#include "app/CVariablesBar.h"

#include "app/CCJListCtrl.h"

// Lua strings are bytes: UTF-8 when they are valid UTF-8, else read as Latin-1.
static wxString FromBytes(const char* text)
{
    const wxString utf8 = wxString::FromUTF8(text);
    return utf8.empty() && *text != '\0' ? wxString(text, wxConvISO8859_1) : utf8;
}

bool CVariablesBar::OnCreate()
{
    m_wndList = new CCJListCtrl(this, IDC_LOCALS_LIST, wxBORDER_THEME);
    SetChild(m_wndList);
    m_wndList->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 70);
    m_wndList->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, 60);
    m_wndList->InsertColumn(2, "Value", wxLIST_FORMAT_LEFT, 300);
    return true;
}

void CVariablesBar::AddVariable(const char* name, const char* type, const char* value)
{
    const long row = m_wndList->InsertItem(m_wndList->GetItemCount(), FromBytes(name));
    m_wndList->SetItem(row, 1, FromBytes(type));
    m_wndList->SetItem(row, 2, FromBytes(value));
}

void CVariablesBar::Clear()
{
    m_wndList->DeleteAllItems();
}
