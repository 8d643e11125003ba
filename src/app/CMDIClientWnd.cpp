// Menu bar rebuilding. The popups are shared by both bars and owned here, so a bar never
// holds one twice and deleting a bar never deletes them.
#include "app/CMDIClientWnd.h"

#include <vector>

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "editor/CommandIds.h"

CMDIClientWnd::CMDIClientWnd() = default;

CMDIClientWnd::~CMDIClientWnd()
{
    delete m_menuBuild;
    delete m_menuDebug;
    delete m_menuProject;
}

void CMDIClientWnd::MakePopups()
{
    if (m_bPopupsMade)
        return;
    m_bPopupsMade = true;
    m_menuBuild = wxXmlResource::Get()->LoadMenu("IDR_MENU_BUILD");
    m_menuDebug = wxXmlResource::Get()->LoadMenu("IDR_MENU_DEBUG");
    m_menuProject = wxXmlResource::Get()->LoadMenu("IDR_MENU_PROJECT");
    if (m_prepare)
        for (wxMenu* popup : {m_menuBuild, m_menuDebug, m_menuProject})
            if (popup != nullptr)
                m_prepare(popup);
}

bool CMDIClientWnd::IsOwnPopup(const wxMenu* menu) const
{
    return menu == m_menuBuild || menu == m_menuDebug || menu == m_menuProject;
}

void CMDIClientWnd::DetachPopups(wxMenuBar* bar)
{
    if (bar == nullptr)
        return;
    for (size_t pos = 0; pos < bar->GetMenuCount();) {
        if (IsOwnPopup(bar->GetMenu(pos)))
            bar->Remove(pos);
        else
            ++pos;
    }
}

// The popups a mode puts after View, in their order.
static std::vector<wxMenu*> PopupsOf(const CMDIClientWnd& client, int mode)
{
    std::vector<wxMenu*> popups;
    if (mode != 0)
        popups.push_back(client.m_menuProject);
    if (mode == 1)
        popups.push_back(client.m_menuBuild);
    else if (mode == 2 || mode == 3)
        popups.push_back(client.m_menuDebug);
    return popups;
}

// True when the bar already holds exactly the mode's popups after View (a step switches
// between modes 2 and 3, whose bars are the same: rebuilding them would only cost time).
bool CMDIClientWnd::HasPopupsOf(wxMenuBar* bar, int mode) const
{
    const size_t first = bar->GetMenuCount() > 1 && bar->GetMenuLabel(1) == "&Edit" ? 3 : 2;
    const std::vector<wxMenu*> wanted = PopupsOf(*this, mode);
    std::vector<wxMenu*> present;
    for (size_t pos = 0; pos < bar->GetMenuCount(); ++pos)
        if (IsOwnPopup(bar->GetMenu(pos))) {
            if (pos != first + present.size())
                return false;
            present.push_back(bar->GetMenu(pos));
        }
    return present == wanted;
}

void CMDIClientWnd::UpdateMenuBar(wxMenuBar* bar, int mode)
{
    if (bar == nullptr)
        return;
    if (mode != 0)
        MakePopups();
    if (HasPopupsOf(bar, mode))
        return;
    for (size_t pos = 0; pos < bar->GetMenuCount();) {
        const wxString text = bar->GetMenuLabel(pos);
        if (text == "&Build" || text == "&Debug" || text == "&Project")
            bar->Remove(pos);
        else
            ++pos;
    }
    size_t pos = bar->GetMenuCount() > 1 && bar->GetMenuLabel(1) == "&Edit" ? 3 : 2;
    pos = std::min(pos, bar->GetMenuCount());
    if (mode != 0 && m_menuProject != nullptr)
        bar->Insert(pos++, m_menuProject, "&Project");
    if (mode == 1 && m_menuBuild != nullptr)
        bar->Insert(pos, m_menuBuild, "&Build");
    else if ((mode == 2 || mode == 3) && m_menuDebug != nullptr)
        bar->Insert(pos, m_menuDebug, "&Debug");
}
