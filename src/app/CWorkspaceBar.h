// The workspace pane: a tabbed bar with the one tab "Files", the project's tree.
#pragma once

#include <wx/imaglist.h>

#include "app/CCJTabCtrlBar.h"

class CTreeViewFiles;

class CWorkspaceBar : public CCJTabCtrlBar {
public:
    CWorkspaceBar();

    bool Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side);
    // The tree is disabled while no project is open.
    void EnableTree(bool enable);
    CTreeViewFiles* GetTreeView() const;
    CTreeViewFiles* GetTree() const { return GetTreeView(); }

private:
    wxImageList m_imageList;
};
