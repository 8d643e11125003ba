// The tree's behaviour: the folder image follows expanding, a double-click opens a file, Delete
// removes a file from the project (not from disk), the project item has the Project popup.
#include "editor/CTreeViewFiles.h"

#include <functional>

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "editor/CEditorHost.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/TextFromBytes.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/ProjectTexts.h"

namespace {
// A file item's data: the project's entry, which the tree does not own.
class CFileItemData : public wxTreeItemData {
public:
    explicit CFileItemData(CProjectFile* entry) : m_pEntry(entry) {}
    CProjectFile* m_pEntry;
};

CTreeViewFiles::PopupHook& PopupHookSlot()
{
    static CTreeViewFiles::PopupHook hook;
    return hook;
}
}   // namespace

CTreeViewFiles::CTreeViewFiles(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME),
      m_imageList(16, 16, true, 1)
{
    m_pTree = this;
    const wxBitmap strip = LoadEmbeddedBitmap("bitmap_108.png");
    if (strip.IsOk())
        m_imageList.Add(strip, wxColour(0, 255, 0));
    SetImageList(&m_imageList);

    Bind(wxEVT_TREE_ITEM_EXPANDED, &CTreeViewFiles::OnItemExpanded, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &CTreeViewFiles::OnItemCollapsed, this);
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &CTreeViewFiles::OnRightClick, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CTreeViewFiles::OnDoubleClick, this);
    Bind(wxEVT_TREE_KEY_DOWN, &CTreeViewFiles::OnKeyDown, this);
    Bind(wxEVT_MENU, &CTreeViewFiles::OnProjectAddFiles, this, WxIdOf(ID_PROJECT_ADD_FILES));
    Bind(wxEVT_MENU, &CTreeViewFiles::OnProjectSettings, this, WxIdOf(ID_PROJECT_SETTINGS));
}

// The tree control's single root is hidden, so the project item shows as a top-level item.
void CTreeViewFiles::DeleteAll()
{
    m_pTree->DeleteAllItems();
    m_hRoot = wxTreeItemId();
    m_hScripts = wxTreeItemId();
}

void CTreeViewFiles::InsertProject(const std::string& projectName)
{
    wxTreeItemId top = m_pTree->GetRootItem();
    if (!top.IsOk())
        top = m_pTree->AddRoot(wxString());
    m_hRoot = m_pTree->AppendItem(top, "Project '" + TextFromBytes(projectName) + "'", IMAGE_PROJECT, IMAGE_PROJECT);
    m_hScripts = m_pTree->AppendItem(m_hRoot, "Lua scripts", IMAGE_FOLDER, IMAGE_FOLDER);
}

wxTreeItemId CTreeViewFiles::AddFile(const std::string& displayName, CProjectFile* entry)
{
    if (!m_hScripts.IsOk())
        return wxTreeItemId();
    return m_pTree->AppendItem(m_hScripts, TextFromBytes(displayName), IMAGE_FILE, IMAGE_FILE, new CFileItemData(entry));
}

CProjectFile* CTreeViewFiles::GetEntry(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    auto* data = dynamic_cast<CFileItemData*>(m_pTree->GetItemData(item));
    return data != nullptr ? data->m_pEntry : nullptr;
}

CTreeViewFiles::PopupHook CTreeViewFiles::SetPopupHook(PopupHook hook)
{
    std::swap(PopupHookSlot(), hook);
    return hook;
}

void CTreeViewFiles::OnItemExpanded(wxTreeEvent& event)
{
    if (event.GetItem() == m_hScripts) {
        m_pTree->SetItemImage(m_hScripts, IMAGE_FOLDER_OPEN, wxTreeItemIcon_Normal);
        m_pTree->SetItemImage(m_hScripts, IMAGE_FOLDER_OPEN, wxTreeItemIcon_Selected);
    }
}

void CTreeViewFiles::OnItemCollapsed(wxTreeEvent& event)
{
    if (event.GetItem() == m_hScripts) {
        m_pTree->SetItemImage(m_hScripts, IMAGE_FOLDER, wxTreeItemIcon_Normal);
        m_pTree->SetItemImage(m_hScripts, IMAGE_FOLDER, wxTreeItemIcon_Selected);
    }
}

wxTreeItemId CTreeViewFiles::ItemUnderPointer() const
{
    int flags = 0;
    const wxTreeItemId item = m_pTree->HitTest(m_pTree->ScreenToClient(wxGetMousePosition()), flags);
    if (!item.IsOk() || (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMINDENT |
                                  wxTREE_HITTEST_ONITEMRIGHT | wxTREE_HITTEST_ONITEMBUTTON)) == 0)
        return wxTreeItemId();
    return item;
}

void CTreeViewFiles::OnRightClick(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem().IsOk() ? event.GetItem() : ItemUnderPointer();
    if (item.IsOk() && item == m_hRoot)
        ShowProjectMenu();
}

// Menu 132, the Project popup, with this view as the owner of the chosen command.
void CTreeViewFiles::ShowProjectMenu()
{
    if (!EnsureXrcResource("menus.xrc", "IDR_MENU_PROJECT"))
        return;
    wxMenu* menu = wxXmlResource::Get()->LoadMenu("IDR_MENU_PROJECT");
    if (menu == nullptr)
        return;
    if (PopupHookSlot()) {
        const int chosen = PopupHookSlot()(*menu);
        if (chosen != wxID_NONE) {
            wxCommandEvent command(wxEVT_MENU, chosen);
            command.SetEventObject(this);
            ProcessWindowEvent(command);
        }
    } else {
        PopupMenu(menu, ScreenToClient(wxGetMousePosition()));
    }
    delete menu;
}

void CTreeViewFiles::OnDoubleClick(wxTreeEvent& event)
{
    // Skipped, so the tree still expands or collapses the item itself.
    event.Skip();
    CProjectFile* entry = GetEntry(event.GetItem());
    if (entry == nullptr)
        return;
    // The document manager would find no template for a directory and say only that the
    // file's format is unknown.
    if (entry->NamesDirectory()) {
        ShowMessageBox(TextFromBytes(ProjectTexts::EntryIsDirectory(entry->GetRelativePath(), entry->GetPath())),
                       wxOK | wxICON_ERROR, this);
        return;
    }
    CEditorHost::Get().ShowProjectFile(*entry);
}

void CTreeViewFiles::OnKeyDown(wxTreeEvent& event)
{
    if (event.GetKeyCode() != WXK_DELETE) {
        event.Skip();
        return;
    }
    const wxTreeItemId item = m_pTree->GetSelection();
    CProjectFile* entry = GetEntry(item);
    if (entry == nullptr)
        return;
    m_pTree->Delete(item);
    if (CProject* project = CEditorHost::Get().GetProject())
        project->RemoveFile(entry);
}

// The popup's commands are the frame's: the same enable rule as the menu bar's items.
void CTreeViewFiles::OnProjectAddFiles(wxCommandEvent&)
{
    CEditorHost::Get().RunCommand(ID_PROJECT_ADD_FILES);
}

void CTreeViewFiles::OnProjectSettings(wxCommandEvent&)
{
    CEditorHost::Get().RunCommand(ID_PROJECT_SETTINGS);
}
