// The workspace bar's creation: the "Files" tab and the tab images of bitmap 107.
#include "app/CWorkspaceBar.h"

#include "editor/CTreeViewFiles.h"
#include "editor/EmbeddedXrc.h"

// Sets up a tabbed bar with one view, the file tree. Create makes the base bar first, then adds
// the view and the tab images, and leaves the tree disabled until EnableTree(true) is called.
CWorkspaceBar::CWorkspaceBar() : m_imageList(16, 16, true, 1) {}

bool CWorkspaceBar::Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side)
{
    if (!CCJControlBar::Create(parent, id, caption, size, side))
        return false;
    AddView<CTreeViewFiles>("Files");
    const wxBitmap strip = LoadEmbeddedBitmap("bitmap_107.png");
    // Pure green is the mask colour, drawn as transparent. Without the bitmap the bar is still
    // created, with an empty image list.
    if (strip.IsOk())
        m_imageList.Add(strip, wxColour(0, 255, 0));
    SetTabImageList(&m_imageList);
    EnableTree(false);
    return true;
}

void CWorkspaceBar::EnableTree(bool enable)
{
    if (CTreeViewFiles* tree = GetTreeView())
        tree->Enable(enable);
}

CTreeViewFiles* CWorkspaceBar::GetTreeView() const
{
    return GetView<CTreeViewFiles>();
}
