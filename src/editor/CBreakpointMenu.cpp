// The margin's breakpoint menu and its commands.
#include "editor/CBreakpointMenu.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "editor/BreakpointTexts.h"
#include "editor/CBreakpointDlg.h"
#include "editor/CEditorHost.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaFrame.h"
#include "editor/CLuaView.h"
#include "project/CProjectFile.h"

namespace {

// Turns a choice from the margin's menu into a change of one line's breakpoint. Show builds the
// menu from the editor's markers, takes one command id from the hook or the user, and Run passes
// it to the matching method. Edit, SetEnabled, Remove and Insert get the project entry through
// SyncedEntry and do nothing without one. The hook is a function-local static that all views
// share; while it is empty the real pop-up menu is shown.
CBreakpointMenu::Hook& HookSlot()
{
    static CBreakpointMenu::Hook hook;
    return hook;
}

int EditId() { return XRCID("ID_BREAKPOINT_EDIT"); }
int EnableId() { return XRCID("ID_BREAKPOINT_ENABLE"); }
int DisableId() { return XRCID("ID_BREAKPOINT_DISABLE"); }
int RemoveId() { return XRCID("ID_BREAKPOINT_REMOVE"); }
int InsertId() { return XRCID("ID_BREAKPOINT_INSERT"); }
int InsertConditionalId() { return XRCID("ID_BREAKPOINT_INSERT_CONDITIONAL"); }
int InsertLogId() { return XRCID("ID_BREAKPOINT_INSERT_LOG"); }

// Returns a copy, so a cancelled dialog can't have changed the entry; a line with no stored
// options gets the defaults.
BreakpointOptions OptionsOf(const CProjectFile& entry, int line)
{
    const BreakpointOptions* found = entry.FindBreakpointOptions(line);
    return found != nullptr ? *found : BreakpointOptions{};
}

} // namespace

CBreakpointMenu::Hook CBreakpointMenu::SetHook(Hook hook)
{
    // After the swap the parameter holds the previous hook, which is what the caller gets back.
    std::swap(HookSlot(), hook);
    return hook;
}

void CBreakpointMenu::Show(CLuaView& view, int line)
{
    CLuaDoc* doc = view.GetLuaDocument();
    // Breakpoints are kept in the project entry, so a document outside a project gets no menu.
    if (doc == nullptr || doc->GetProjectFile() == nullptr || line < 1)
        return;
    using namespace BreakpointTexts;
    CLuaEditor& editor = view.GetEditor();
    wxMenu menu;
    if (editor.HasBreakpointMarker(line) || editor.HasDisabledMarker(line)) {
        menu.Append(EditId(), kEditBreakpoint);
        if (editor.HasDisabledMarker(line))
            menu.Append(EnableId(), kEnableBreakpoint);
        else
            menu.Append(DisableId(), kDisableBreakpoint);
        menu.Append(RemoveId(), kRemoveBreakpoint);
    } else {
        menu.Append(InsertId(), kInsertBreakpoint);
        menu.Append(InsertConditionalId(), kInsertConditional);
        menu.Append(InsertLogId(), kInsertLogPoint);
    }
    // Stays wxID_NONE, and nothing runs, when there is neither a hook nor an editor window.
    int chosen = wxID_NONE;
    if (HookSlot())
        chosen = HookSlot()(menu);
    else if (wxWindow* window = editor.GetControl())
        chosen = window->GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        Run(view, line, chosen);
}

void CBreakpointMenu::Run(CLuaView& view, int line, int command)
{
    // The ids come from XRCID at run time, so they can't be case labels of a switch. Enable and
    // disable share one branch, where the second comparison gives the wanted state.
    if (command == EditId())
        Edit(view, line);
    else if (command == EnableId() || command == DisableId())
        SetEnabled(view, line, command == EnableId());
    else if (command == RemoveId())
        Remove(view, line);
    else if (command == InsertId())
        view.ToggleBreakpoint(line);
    else if (command == InsertConditionalId() || command == InsertLogId())
        Insert(view, line, command == InsertLogId());
}

CProjectFile* CBreakpointMenu::SyncedEntry(CLuaView& view)
{
    CLuaDoc* doc = view.GetLuaDocument();
    CProjectFile* entry = doc != nullptr ? doc->GetProjectFile() : nullptr;
    if (entry != nullptr)
        view.GetEditor().SyncBreakpoints(*entry);
    return entry;
}

void CBreakpointMenu::Edit(CLuaView& view, int line)
{
    CProjectFile* entry = SyncedEntry(view);
    // Checked after the sync, which may have changed the entry's lines. Without it
    // SetBreakpointOptions would be called for a line that has no breakpoint, which is how Insert
    // makes a new one.
    if (entry == nullptr || !entry->HasAnyBreakpoint(line))
        return;
    BreakpointOptions options = OptionsOf(*entry, line);
    if (!CBreakpointDlg::Ask(view.GetFrame(), CBreakpointDlg::TitleFor(entry->GetPath(), line), options))
        return;
    entry->SetBreakpointOptions(line, options);
    entry->ApplyBreakpointMarkers(view.GetEditor());
}

void CBreakpointMenu::SetEnabled(CLuaView& view, int line, bool enabled)
{
    CProjectFile* entry = SyncedEntry(view);
    if (entry == nullptr || !entry->HasAnyBreakpoint(line))
        return;
    BreakpointOptions options = OptionsOf(*entry, line);
    // Only this member changes; the condition, hit count and log message are written back as they
    // were found.
    options.enabled = enabled;
    entry->SetBreakpointOptions(line, options);
    entry->ApplyBreakpointMarkers(view.GetEditor());
}

void CBreakpointMenu::Remove(CLuaView& view, int line)
{
    CProjectFile* entry = SyncedEntry(view);
    if (entry == nullptr)
        return;
    entry->RemoveBreakpoint(line);
    entry->ApplyBreakpointMarkers(view.GetEditor());
}

void CBreakpointMenu::Insert(CLuaView& view, int line, bool logPoint)
{
    CProjectFile* entry = SyncedEntry(view);
    if (entry == nullptr)
        return;
    line = CEditorHost::Get().BreakpointToggleLine(*entry, line);
    if (line == 0)
        return;
    BreakpointOptions options;
    if (!CBreakpointDlg::Ask(view.GetFrame(), CBreakpointDlg::TitleFor(entry->GetPath(), line), options, logPoint))
        return;
    entry->SetBreakpointOptions(line, options);
    entry->ApplyBreakpointMarkers(view.GetEditor());
}
