// The workspace tree: the project item, its folder "Lua scripts" and the project's files in
// project order. The project fills it through the frame; the tree never reads the project.
#pragma once

#include <functional>
#include <string>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

class CProjectFile;

class CTreeViewFiles : public wxTreeCtrl {
public:
    // Images of bitmap 108.
    enum { IMAGE_PAGES = 0, IMAGE_PROJECT = 1, IMAGE_FOLDER = 2, IMAGE_FOLDER_OPEN = 3, IMAGE_FILE = 4 };

    explicit CTreeViewFiles(wxWindow* parent, wxWindowID id = wxID_ANY);

    void DeleteAll();
    void InsertProject(const std::string& projectName);
    wxTreeItemId AddFile(const std::string& displayName, CProjectFile* entry);
    // The names the frame's tree operations use.
    void RemoveAll() { DeleteAll(); }
    void SetProjectName(const std::string& projectName) { InsertProject(projectName); }

    wxTreeItemId GetProjectItem() const { return m_hRoot; }
    wxTreeItemId GetScriptsItem() const { return m_hScripts; }
    // The entry of a file item, or none for the project and folder items.
    CProjectFile* GetEntry(const wxTreeItemId& item) const;

    // The popup of the project item goes through this, so tests can answer it; it returns the
    // chosen command's id or wxID_NONE. Empty: the real popup.
    using PopupHook = std::function<int(wxMenu& menu)>;
    static PopupHook SetPopupHook(PopupHook hook);

    virtual void OnProjectAddFiles(wxCommandEvent& event);
    virtual void OnProjectSettings(wxCommandEvent& event);

private:
    void OnItemExpanded(wxTreeEvent& event);
    void OnItemCollapsed(wxTreeEvent& event);
    void OnRightClick(wxTreeEvent& event);
    void OnDoubleClick(wxTreeEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    wxTreeItemId ItemUnderPointer() const;
    void ShowProjectMenu();

    wxTreeCtrl* m_pTree = nullptr;
    wxTreeItemId m_hRoot;
    wxTreeItemId m_hScripts;
    wxImageList m_imageList;
};
