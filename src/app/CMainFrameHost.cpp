// Each question goes to the main frame when there is one.
#include "app/CMainFrameHost.h"

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "debugger/DebugMessages.h"
#include "editor/CLuaView.h"

namespace {
// Callers test the result for null on each call and keep no copy, since the frame can go away
// between calls.
CMainFrame* MainFrame()
{
    // wxGetApp() dereferences wxTheApp, so the null test must come first.
    return wxTheApp != nullptr ? wxGetApp().GetMainFrame() : nullptr;
}
} // namespace

int CMainFrameHost::GetMode() const
{
    CMainFrame* frame = MainFrame();
    return frame != nullptr ? frame->GetMode() : UIMODE_NOPROJECT;
}

CProject* CMainFrameHost::GetProject() const
{
    CMainFrame* frame = MainFrame();
    // Points at the frame's own member, so it is valid only while that frame lives.
    return frame != nullptr ? &frame->GetProject() : nullptr;
}

int CMainFrameHost::GetHoverValue(const char* word, wxString& value) const
{
    CMainFrame* frame = MainFrame();
    // Without a frame, value is left untouched.
    return frame != nullptr ? frame->GetHoverValue(word, value) : 0;
}

void CMainFrameHost::ShowSourceLine(const char* path, int line) const
{
    if (CMainFrame* frame = MainFrame())
        frame->ShowSourceLine(path, line);
}

int CMainFrameHost::BreakpointToggleLine(const CProjectFile& entry, int line) const
{
    CMainFrame* frame = MainFrame();
    // Without a frame the line comes back unchanged: 12 gives 12.
    return frame != nullptr ? frame->GetSession().BreakpointToggleLine(entry, line) : line;
}

wxAuiMDIParentFrame* CMainFrameHost::GetDocumentParent() const
{
    // Null when there is no frame.
    return MainFrame();
}

void CMainFrameHost::RunCommand(int number) const
{
    if (CMainFrame* frame = MainFrame())
        frame->RunCommand(number);
}

void CMainFrameHost::ShowProjectFile(CProjectFile& entry) const
{
    // ShowFileLine is called on the application, so the frame is tested separately first.
    if (MainFrame() == nullptr)
        return;
    if (CLuaView* view = wxGetApp().ShowFileLine(&entry, -1))
        view->Activate();
}
