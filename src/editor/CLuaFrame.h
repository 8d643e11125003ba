// The document window of one Lua source file: a tab of the main frame's document notebook.
#pragma once

#include <wx/aui/aui.h>
#include <wx/docview.h>

using CLuaFrameBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class CLuaFrame : public CLuaFrameBase {
public:
    CLuaFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title);

private:
    void OnActivate(wxActivateEvent& event);

    wxDECLARE_CLASS(CLuaFrame);
};
