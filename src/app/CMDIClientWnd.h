// The menu bar per mode: holds the Build, Debug and Project popups (menus 130, 131, 132) and
// puts the mode's popups after View on whichever bar the frame shows (menu 128 or 129). The
// popups are made when a mode first shows them: a start without a project needs none.
#pragma once

#include <functional>

class wxMenu;
class wxMenuBar;

class CMDIClientWnd {
public:
    CMDIClientWnd();
    ~CMDIClientWnd();
    CMDIClientWnd(const CMDIClientWnd&) = delete;
    CMDIClientWnd& operator=(const CMDIClientWnd&) = delete;

    // Removes "&Build", "&Debug" and "&Project" from `bar`, then inserts the popups of `mode`.
    void UpdateMenuBar(wxMenuBar* bar, int mode);
    // Takes the three popups off `bar` (before the frame replaces or deletes it).
    void DetachPopups(wxMenuBar* bar);
    // What the frame does to each popup once it is made (its prompts and keys).
    void SetPopupPreparer(std::function<void(wxMenu*)> prepare) { m_prepare = std::move(prepare); }

    wxMenu* m_menuBuild = nullptr;
    wxMenu* m_menuDebug = nullptr;
    wxMenu* m_menuProject = nullptr;

private:
    void MakePopups();
    bool IsOwnPopup(const wxMenu* menu) const;
    bool HasPopupsOf(wxMenuBar* bar, int mode) const;

    std::function<void(wxMenu*)> m_prepare;
    bool m_bPopupsMade = false;
};
