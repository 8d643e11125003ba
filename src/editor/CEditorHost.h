// What the editor, the views and the workspace tree need of the main frame: the user-interface
// mode, the project, the hover value, the jump to a source line, the frame's commands and the
// editor of a project file. The application installs the real host at start-up; until then
// (and in tests that install none) a host that has no frame answers.
#pragma once

#include <wx/string.h>

class CProject;
class CProjectFile;
class wxAuiMDIParentFrame;

class CEditorHost {
public:
    virtual ~CEditorHost() = default;

    // UIMODE_NOPROJECT when there is no main frame.
    virtual int GetMode() const = 0;
    // The main frame's project, or none.
    virtual CProject* GetProject() const = 0;
    // Nonzero with `value` filled when `word` names a variable of the paused run.
    virtual int GetHoverValue(const char* word, wxString& value) const = 0;
    virtual void ShowSourceLine(const char* path, int line) const = 0;
    // The line a breakpoint toggled at `line` of `entry` acts on, 0 for none: the debug
    // session's rule (during a run a line without a breakpoint moves to code).
    virtual int BreakpointToggleLine(const CProjectFile& entry, int line) const = 0;
    // The frame that document windows open in.
    virtual wxAuiMDIParentFrame* GetDocumentParent() const = 0;
    // A documented command number, run as its menu item would run it: through the frame's
    // enable rule, so a disabled command does nothing.
    virtual void RunCommand(int number) const = 0;
    // Shows the editor of a project file (opening it when needed) and gives it the focus.
    virtual void ShowProjectFile(CProjectFile& entry) const = 0;

    static CEditorHost& Get();
    // Installs a host (none restores the one without a frame); returns the previous one.
    static CEditorHost* Set(CEditorHost* host);
};
