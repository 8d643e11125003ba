// The child frame: the framework's document window; activating it checks the file on disk.
#include "editor/CLuaFrame.h"

#include "editor/CLuaDoc.h"

wxIMPLEMENT_CLASS(CLuaFrame, wxAuiMDIChildFrame);

CLuaFrame::CLuaFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title)
    : CLuaFrameBase(doc, view, parent, wxID_ANY, title)
{
    Bind(wxEVT_ACTIVATE, &CLuaFrame::OnActivate, this);
}

void CLuaFrame::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    // Asked after the activation has finished, so the question never interrupts it; queued
    // on the document, so a document closed meanwhile takes the call with it.
    if (auto* doc = dynamic_cast<CLuaDoc*>(GetDocument()))
        doc->CallAfter(&CLuaDoc::CheckChangedOnDisk);
}
