// The menu bar per mode: holds the Build, Debug and Project popups (menus 130, 131, 132) and
// puts the mode's popups after View on whichever bar the frame shows (menu 128 or 129).
#pragma once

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

    wxMenu* m_menuBuild = nullptr;
    wxMenu* m_menuDebug = nullptr;
    wxMenu* m_menuProject = nullptr;

private:
    bool IsOwnPopup(const wxMenu* menu) const;
    bool HasPopupsOf(wxMenuBar* bar, int mode) const;
};
