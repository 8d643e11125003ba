// The installed host, and the one that answers while none is: no frame, no project, nothing
// to show or run.
#include "editor/CEditorHost.h"

#include "debugger/DebugMessages.h"

namespace {
class CNoFrameHost : public CEditorHost {
public:
    int GetMode() const override { return UIMODE_NOPROJECT; }
    CProject* GetProject() const override { return nullptr; }
    int GetHoverValue(const char*, wxString&) const override { return 0; }
    void ShowSourceLine(const char*, int) const override {}
    int BreakpointToggleLine(const CProjectFile&, int line) const override { return line; }
    wxAuiMDIParentFrame* GetDocumentParent() const override { return nullptr; }
    void RunCommand(int) const override {}
    void ShowProjectFile(CProjectFile&) const override {}
};

CNoFrameHost s_noFrameHost;
CEditorHost* s_pHost = &s_noFrameHost;
} // namespace

CEditorHost& CEditorHost::Get()
{
    return *s_pHost;
}

CEditorHost* CEditorHost::Set(CEditorHost* host)
{
    CEditorHost* previous = s_pHost == &s_noFrameHost ? nullptr : s_pHost;
    s_pHost = host != nullptr ? host : &s_noFrameHost;
    return previous;
}
