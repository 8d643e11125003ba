// The recent projects under "RecentProjects" in the settings (Project1 is the newest) and
// their submenu.
#include "app/CRecentProjects.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "app/AppTexts.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "platform/FileSystem.h"

namespace {
const char* const kGroup = "/RecentProjects";
}

// Replaces the list with the stored one. Missing or empty entries are skipped rather than ending
// the loop, and of duplicates the first, which is the newest, is kept.
void CRecentProjects::Load(const wxConfigBase& config)
{
    m_arrPaths.clear();
    for (size_t i = 0; i < kCount; ++i) {
        wxString text;
        if (!config.Read(wxString::Format("%s/Project%zu", kGroup, i + 1), &text) || text.empty())
            continue;
        const std::string path = WxFilePath::ToBytes(text);
        if (!path.empty() && std::find(m_arrPaths.begin(), m_arrPaths.end(), path) == m_arrPaths.end())
            m_arrPaths.push_back(path);
    }
}

void CRecentProjects::Save(wxConfigBase& config) const
{
    config.DeleteGroup(kGroup);
    size_t written = 0;
    for (const std::string& path : m_arrPaths) {
        wxString text;
        // The number grows only when a path can be converted, so the stored entries stay
        // consecutive.
        if (WxFilePath::FromBytes(path, text) && !text.empty())
            config.Write(wxString::Format("%s/Project%zu", kGroup, ++written), text);
    }
    config.Flush();
}

// Moves the path to the front and returns whether the list changed; an empty path, or one already
// in front, changes nothing.
bool CRecentProjects::Add(const std::string& projectPath)
{
    if (projectPath.empty() || (!m_arrPaths.empty() && m_arrPaths.front() == projectPath))
        return false;
    std::erase(m_arrPaths, projectPath);
    m_arrPaths.insert(m_arrPaths.begin(), projectPath);
    // The newest is at the front, so cutting the end drops the oldest.
    if (m_arrPaths.size() > kCount)
        m_arrPaths.resize(kCount);
    return true;
}

void CRecentProjects::Remove(const std::string& projectPath)
{
    std::erase(m_arrPaths, projectPath);
}

// The same name gives the same id each time, so PathOfEntry can find an entry by computing the ids
// again.
int CRecentProjects::EntryId(size_t index)
{
    return wxXmlResource::GetXRCID(wxString::Format("ID_FILE_MRU_PROJECT%zu", index + 1));
}

int CRecentProjects::ReopenId()
{
    return wxXmlResource::GetXRCID("ID_FILE_REOPEN_LAST_PROJECT");
}

int CRecentProjects::SubmenuId()
{
    return wxXmlResource::GetXRCID("ID_FILE_RECENT_PROJECTS");
}

// Searches the first menu of the bar only, and returns null if the bar, the item or its submenu is
// missing.
wxMenu* CRecentProjects::FindSubmenu(wxMenuBar* bar)
{
    if (bar == nullptr || bar->GetMenuCount() == 0)
        return nullptr;
    wxMenuItem* item = bar->GetMenu(0)->FindChildItem(SubmenuId());
    return item != nullptr ? item->GetSubMenu() : nullptr;
}

// Rebuilds the submenu from scratch and records in m_arrListed which path each entry stands for.
void CRecentProjects::FillMenu(wxMenu& submenu, bool reopen)
{
    while (submenu.GetMenuItemCount() > 0)
        submenu.Destroy(submenu.FindItemByPosition(0));
    // A project that has gone is left out: choosing it could only fail.
    m_arrListed.clear();
    for (const std::string& path : m_arrPaths)
        if (FileSystem::IsRegularFile(path))
            m_arrListed.push_back(path);
    for (size_t i = 0; i < m_arrListed.size(); ++i) {
        wxString text = TextFromBytes(m_arrListed[i]);
        // A single ampersand would mark a mnemonic, so "R&D" becomes "R&&D" to show as typed.
        text.Replace("&", "&&", true);
        submenu.Append(EntryId(i), wxString::Format("&%zu %s", i + 1, text), AppTexts::kRecentProjectPrompt);
    }
    // The disabled placeholder borrows the first entry's id; PathOfEntry still returns an empty
    // path for it, as m_arrListed is empty.
    if (m_arrListed.empty())
        submenu.Append(EntryId(0), AppTexts::kRecentProjectPlaceholder, AppTexts::kRecentProjectPrompt)->Enable(false);
    submenu.AppendSeparator();
    submenu.AppendCheckItem(ReopenId(), AppTexts::kReopenLastProject, AppTexts::kReopenLastProjectPrompt)
        ->Check(reopen);
}

// Looks in m_arrListed, not m_arrPaths, because files that are gone shift the numbering: if the
// second of three is gone, entry 2 is the third path. The answer holds for the last FillMenu.
std::string CRecentProjects::PathOfEntry(int id) const
{
    for (size_t i = 0; i < m_arrListed.size(); ++i)
        if (EntryId(i) == id)
            return m_arrListed[i];
    return {};
}
