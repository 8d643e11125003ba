// Switching documents by keys and by the Window menu.
#include "app/CDocumentSwitcher.h"

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "editor/CLuaView.h"

namespace {
// Also the length of m_arrIds, so RefreshMenu stops its list at the same count and m_arrIds[i]
// stays in range.
constexpr size_t kMenuDocuments = 9;
constexpr int kKeyPollMs = 30;
} // namespace

CDocumentSwitcher::CDocumentSwitcher(wxAuiMDIParentFrame& frame) : m_frame(frame)
{
    // Each handler keeps its own copy of i: ID_WINDOW_DOCUMENT1 opens page 0, ID_WINDOW_DOCUMENT9
    // page 8.
    for (size_t i = 0; i < kMenuDocuments; ++i) {
        const int id = wxXmlResource::GetXRCID(wxString::Format("ID_WINDOW_DOCUMENT%zu", i + 1));
        m_arrIds.push_back(id);
        m_frame.Bind(wxEVT_MENU, [this, i](wxCommandEvent&) { OnMenu(static_cast<int>(i)); }, id);
    }
    // Ctrl's state is polled, so the walk ends without any window having to receive the key-up
    // event.
    m_keyTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!wxGetKeyState(WXK_CONTROL))
            EndWalk();
    });
}

CDocumentSwitcher::~CDocumentSwitcher()
{
    m_keyTimer.Stop();
}

std::vector<wxWindow*> CDocumentSwitcher::Pages() const
{
    std::vector<wxWindow*> pages;
    if (wxAuiNotebook* notebook = m_frame.GetNotebook())
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            pages.push_back(notebook->GetPage(i));
    return pages;
}

// Closed documents leave the order; new ones come in behind the known ones until shown.
void CDocumentSwitcher::Prune()
{
    const std::vector<wxWindow*> pages = Pages();
    const size_t before = m_arrRecent.size();
    // Only addresses are compared, so an entry whose window is already destroyed is dropped
    // without being touched.
    std::erase_if(m_arrRecent, [&](wxWindow* page) { return std::find(pages.begin(), pages.end(), page) == pages.end(); });
    if (m_arrRecent.size() != before)
        EndWalk();
    // Appending leaves the earlier places as they were, so a new document does not disturb m_nWalk
    // during a walk.
    for (wxWindow* page : pages)
        if (std::find(m_arrRecent.begin(), m_arrRecent.end(), page) == m_arrRecent.end())
            m_arrRecent.push_back(page);
}

std::vector<wxWindow*> CDocumentSwitcher::RecentOrder()
{
    Prune();
    return m_arrRecent;
}

void CDocumentSwitcher::Update(wxMenuBar* bar)
{
    Prune();
    wxAuiNotebook* notebook = m_frame.GetNotebook();
    wxWindow* active = notebook != nullptr ? notebook->GetCurrentPage() : nullptr;
    // The order must stand still during a walk because m_nWalk is an index into it. With A B C and
    // a step to B, moving B forward would give B A C, and place 1 would then mean A. Prune has
    // already listed the active page, so this moves an entry and adds none.
    if (!m_bWalking && active != nullptr && !m_arrRecent.empty() && m_arrRecent.front() != active) {
        std::erase(m_arrRecent, active);
        m_arrRecent.insert(m_arrRecent.begin(), active);
    }
    RefreshMenu(bar);
}

// The document window in front, with the keyboard in its editor.
void CDocumentSwitcher::Show(wxWindow* page)
{
    // A page that is neither a document frame with a CLuaView nor a wxAuiMDIChildFrame is left
    // alone, and so is a null one.
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(page);
    if (auto* view = docChild != nullptr ? dynamic_cast<CLuaView*>(docChild->GetView()) : nullptr)
        view->Activate();
    else if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(page))
        child->Activate();
}

void CDocumentSwitcher::StepRecent(bool backward)
{
    Prune();
    if (m_arrRecent.size() < 2)
        return;
    if (!m_bWalking) {
        m_bWalking = true;
        // Update keeps the document in front at place 0, so the first step forward reaches the one
        // that was in front before it.
        m_nWalk = 0;
        m_keyTimer.Start(kKeyPollMs);
    }
    const size_t count = m_arrRecent.size();
    // Adding count before taking 1 keeps the unsigned value from wrapping below zero: with three
    // documents, backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
    m_nWalk = backward ? (m_nWalk + count - 1) % count : (m_nWalk + 1) % count;
    Show(m_arrRecent[m_nWalk]);
}

void CDocumentSwitcher::EndWalk()
{
    m_keyTimer.Stop();
    if (!m_bWalking)
        return;
    m_bWalking = false;
    // The document the walk ended on is the most recent; the others keep their order.
    if (m_nWalk < m_arrRecent.size()) {
        // With A B C D and the walk at place 2, the order becomes C A B D.
        wxWindow* chosen = m_arrRecent[m_nWalk];
        m_arrRecent.erase(m_arrRecent.begin() + static_cast<std::ptrdiff_t>(m_nWalk));
        m_arrRecent.insert(m_arrRecent.begin(), chosen);
    }
}

void CDocumentSwitcher::StepTabOrder(bool backward)
{
    wxAuiNotebook* notebook = m_frame.GetNotebook();
    if (notebook == nullptr || notebook->GetPageCount() < 2)
        return;
    // A walk still open would keep Update from recording the tab shown below as the most recent.
    EndWalk();
    const size_t count = notebook->GetPageCount();
    const int selection = notebook->GetSelection();
    // GetSelection gives -1 when no tab is selected; that counts as tab 0, so a forward step goes
    // to tab 1.
    const size_t current = selection >= 0 ? static_cast<size_t>(selection) : 0;
    Show(notebook->GetPage(backward ? (current + count - 1) % count : (current + 1) % count));
}

void CDocumentSwitcher::OnMenu(int index)
{
    const std::vector<wxWindow*> pages = Pages();
    // All nine ids stay bound however few documents are open, so the index is checked against the
    // pages of this moment.
    if (index >= 0 && static_cast<size_t>(index) < pages.size())
        Show(pages[static_cast<size_t>(index)]);
}

// The numbered list after the menu's own items, in tab order; rebuilt only when a document
// came, went, was renamed or another came to the front.
void CDocumentSwitcher::RefreshMenu(wxMenuBar* bar)
{
    const int position = bar != nullptr ? bar->FindMenu("Window") : wxNOT_FOUND;
    if (position == wxNOT_FOUND)
        return;
    wxAuiNotebook* notebook = m_frame.GetNotebook();
    std::vector<MenuEntry> entries;
    for (size_t i = 0; notebook != nullptr && i < notebook->GetPageCount() && i < kMenuDocuments; ++i) {
        wxString name = notebook->GetPageText(i);
        // A single & would mark a shortcut letter: "R&D.lua" becomes "R&&D.lua" and is displayed
        // as R&D.lua.
        name.Replace("&", "&&", true);
        entries.push_back({notebook->GetPage(i), wxString::Format("&%zu %s", i + 1, name)});
    }
    wxWindow* active = notebook != nullptr ? notebook->GetCurrentPage() : nullptr;
    // ForgetMenu clears m_pMenuBar, so the first call with a new bar gets past this test even when
    // the documents are the same.
    if (bar == m_pMenuBar && entries == m_arrMenu && active == m_pMenuActive)
        return;
    m_pMenuBar = bar;
    m_arrMenu = entries;
    m_pMenuActive = active;

    wxMenu* menu = bar->GetMenu(static_cast<size_t>(position));
    // Every id is tried, because the list shown before may have been longer than the new one.
    for (int id : m_arrIds)
        if (menu->FindItem(id) != nullptr)
            menu->Destroy(id);
    // The separator before the list is the menu's last item when a list was shown.
    const size_t count = menu->GetMenuItemCount();
    if (count > 0 && menu->FindItemByPosition(count - 1)->IsSeparator())
        menu->Destroy(menu->FindItemByPosition(count - 1));
    if (entries.empty())
        return;
    menu->AppendSeparator();
    for (size_t i = 0; i < entries.size(); ++i) {
        wxMenuItem* item = menu->AppendCheckItem(m_arrIds[i], entries[i].label, "Activate this window");
        // When the active document lies beyond the ninth tab, no item is checked.
        item->Check(entries[i].page == active);
    }
}
