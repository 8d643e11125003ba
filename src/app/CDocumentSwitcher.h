// The open documents reached by keys and by the Window menu. Ctrl+Tab walks the documents in
// the order they were last in front: while Ctrl stays down each Tab goes one further, and the
// document in front when Ctrl is let go becomes the most recent. Ctrl+PgDn and Ctrl+PgUp go
// by the tabs. The Window menu lists the first nine documents under their number.
#pragma once

#include <vector>

#include <wx/string.h>
#include <wx/timer.h>

class wxAuiMDIParentFrame;
class wxMenuBar;
class wxWindow;

class CDocumentSwitcher {
public:
    explicit CDocumentSwitcher(wxAuiMDIParentFrame& frame);
    ~CDocumentSwitcher();
    CDocumentSwitcher(const CDocumentSwitcher&) = delete;
    CDocumentSwitcher& operator=(const CDocumentSwitcher&) = delete;

    // Follows the notebook: the document in front becomes the most recent (not during a walk),
    // closed ones leave the order. The Window menu of `bar` is rebuilt when its list changed.
    void Update(wxMenuBar* bar);
    // The menu bar was replaced: its Window menu lists nothing yet.
    void ForgetMenu() { m_pMenuBar = nullptr; }
    // One step in the recent order (Ctrl+Tab, Ctrl+Shift+Tab) or in tab order (Ctrl+PgDn/PgUp).
    void StepRecent(bool backward);
    void StepTabOrder(bool backward);
    // The documents, most recent first (for the tests).
    std::vector<wxWindow*> RecentOrder();

private:
    struct MenuEntry {
        wxWindow* page;
        wxString label;
        bool operator==(const MenuEntry&) const = default;
    };

    std::vector<wxWindow*> Pages() const;
    void Prune();
    void Show(wxWindow* page);
    void EndWalk();
    void OnMenu(int index);
    void RefreshMenu(wxMenuBar* bar);

    wxAuiMDIParentFrame& m_frame;
    std::vector<wxWindow*> m_arrRecent;   // most recent first
    bool m_bWalking = false;
    size_t m_nWalk = 0;                   // the walk's place in m_arrRecent
    wxTimer m_keyTimer;                   // watches for Ctrl let go during a walk
    wxMenuBar* m_pMenuBar = nullptr;      // the bar whose Window menu shows m_arrMenu
    std::vector<MenuEntry> m_arrMenu;
    wxWindow* m_pMenuActive = nullptr;
    std::vector<int> m_arrIds;            // the menu ids of documents 1 to 9
};
