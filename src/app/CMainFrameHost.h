// The editor host of the IDE: the application's main frame, asked each time, so that it may
// come and go while the host stays installed.
#pragma once

#include "editor/CEditorHost.h"

class CMainFrameHost : public CEditorHost {
public:
    int GetMode() const override;
    CProject* GetProject() const override;
    int GetHoverValue(const char* word, wxString& value) const override;
    void ShowSourceLine(const char* path, int line) const override;
    int BreakpointToggleLine(const CProjectFile& entry, int line) const override;
    wxAuiMDIParentFrame* GetDocumentParent() const override;
    void RunCommand(int number) const override;
    void ShowProjectFile(CProjectFile& entry) const override;
};
