// The default host: the application's main frame, when there is one.
#include "editor/CEditorHost.h"

#include <wx/app.h>
#include <wx/aui/aui.h>

#include "debugger/DebugMessages.h"

#if __has_include("app/CMainFrame.h")
#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#define CORVEL_HAS_MAIN_FRAME 1
#endif

namespace {
CEditorHost s_defaultHost;
CEditorHost* s_pHost = &s_defaultHost;

#ifdef CORVEL_HAS_MAIN_FRAME
CMainFrame* MainFrame()
{
    return wxTheApp != nullptr ? wxGetApp().GetMainFrame() : nullptr;
}
#endif
} // namespace

int CEditorHost::GetMode() const
{
#ifdef CORVEL_HAS_MAIN_FRAME
    if (CMainFrame* frame = MainFrame())
        return frame->m_nMode;
#endif
    return UIMODE_NOPROJECT;
}

CProject* CEditorHost::GetProject() const
{
#ifdef CORVEL_HAS_MAIN_FRAME
    if (CMainFrame* frame = MainFrame())
        return &frame->m_project;
#endif
    return nullptr;
}

int CEditorHost::GetHoverValue(const char* word, wxString& value) const
{
#ifdef CORVEL_HAS_MAIN_FRAME
    if (CMainFrame* frame = MainFrame())
        return frame->GetHoverValue(word, value);
#endif
    (void)word;
    (void)value;
    return 0;
}

void CEditorHost::ShowSourceLine(const char* path, int line) const
{
#ifdef CORVEL_HAS_MAIN_FRAME
    if (CMainFrame* frame = MainFrame())
        frame->ShowSourceLine(path, line);
#endif
    (void)path;
    (void)line;
}

wxAuiMDIParentFrame* CEditorHost::GetDocumentParent() const
{
    if (wxTheApp == nullptr)
        return nullptr;
    return dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp->GetTopWindow());
}

CEditorHost& CEditorHost::Get()
{
    return *s_pHost;
}

CEditorHost* CEditorHost::Set(CEditorHost* host)
{
    CEditorHost* previous = s_pHost == &s_defaultHost ? nullptr : s_pHost;
    s_pHost = host != nullptr ? host : &s_defaultHost;
    return previous;
}
