// The breakpoint menu of a source view's margin (a right click): over a breakpoint, Edit
// Breakpoint... (the Breakpoint dialog), Enable or Disable Breakpoint and Remove Breakpoint;
// over a line without one, Insert Breakpoint, Insert Conditional Breakpoint... and Insert Log
// Point.... While the text is edited the markers are where the breakpoints are, so the entry is
// brought in step with them before a change and the markers are drawn from it after.
#pragma once

#include <functional>

class CLuaView;
class CProjectFile;
class wxMenu;

class CBreakpointMenu {
public:
    // Tests choose instead of the user: the hook gets the menu and returns the chosen id
    // (wxID_NONE for none). Returns the previous hook.
    using Hook = std::function<int(wxMenu& menu)>;
    static Hook SetHook(Hook hook);

    // Shows the menu of 1-based `line` and runs the chosen command.
    static void Show(CLuaView& view, int line);

    static void Edit(CLuaView& view, int line);
    static void SetEnabled(CLuaView& view, int line, bool enabled);
    static void Remove(CLuaView& view, int line);
    // Asks for the options of a new breakpoint (a log point's message field first filled in).
    static void Insert(CLuaView& view, int line, bool logPoint);

private:
    static CProjectFile* SyncedEntry(CLuaView& view);
    static void Run(CLuaView& view, int line, int command);
};
