// File > Recent Projects: the four projects opened last, newest first, kept in the per-user
// settings; the submenu lists those whose file is still there as "1 /path/name.lpr" (the
// number its mnemonic), then the check item that turns the reopening at start on and off.
#pragma once

#include <string>
#include <vector>

class wxConfigBase;
class wxMenu;
class wxMenuBar;

class CRecentProjects {
public:
    static constexpr size_t kCount = 4;

    void Load(const wxConfigBase& config);
    void Save(wxConfigBase& config) const;
    // Puts the project first; false when it was first already.
    bool Add(const std::string& projectPath);
    void Remove(const std::string& projectPath);
    const std::vector<std::string>& GetPaths() const { return m_arrPaths; }

    // The menu ids of the entries and of the check item, and the submenu's own.
    static int EntryId(size_t index);
    static int ReopenId();
    static int SubmenuId();
    // The submenu of a menu bar's File menu, or none.
    static wxMenu* FindSubmenu(wxMenuBar* bar);

    // Rebuilds the submenu: the entries whose project file exists (a disabled "Recent
    // Project" when none does), a separator, the check item showing `reopen`.
    void FillMenu(wxMenu& submenu, bool reopen);
    // The project of an entry's menu id as last listed; empty for another id.
    std::string PathOfEntry(int id) const;

private:
    std::vector<std::string> m_arrPaths;
    std::vector<std::string> m_arrListed;   // what the submenu's entries open, in order
};
