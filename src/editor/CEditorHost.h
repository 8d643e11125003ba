// What the editor, the views and the output pane need of the main frame: the user-interface
// mode, the project, the hover value and the jump to a source line. The default host asks the
// application's main frame; tests that run without the whole IDE install one of their own.
#pragma once

#include <wx/string.h>

class CProject;
class wxAuiMDIParentFrame;

class CEditorHost {
public:
    virtual ~CEditorHost() = default;

    // UIMODE_NOPROJECT when there is no main frame.
    virtual int GetMode() const;
    // The main frame's project, or none.
    virtual CProject* GetProject() const;
    // Nonzero with `value` filled when `word` names a variable of the paused run.
    virtual int GetHoverValue(const char* word, wxString& value) const;
    virtual void ShowSourceLine(const char* path, int line) const;
    // The frame that document windows open in.
    virtual wxAuiMDIParentFrame* GetDocumentParent() const;

    static CEditorHost& Get();
    // Installs a replacement (none restores the default); returns the previous one.
    static CEditorHost* Set(CEditorHost* host);
};
