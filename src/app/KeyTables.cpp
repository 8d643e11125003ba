// The four key tables. The first twelve rows are common to all of them.
#include "app/KeyTables.h"

#include <wx/accel.h>

#include "editor/CommandIds.h"

// Builds one key table for each user-interface mode and turns it into the accelerator table
// wxWidgets needs. Each table is a fresh copy of the common rows with the mode's own rows added by
// With, built on the first call of GetKeyTable and kept until the program ends. KeyTableOfMode
// leads from a mode to a table id, GetKeyTable from the id to the rows, and MakeAcceleratorTable
// from the rows to wx entries. A row added to the common keys reaches all four tables.
static std::vector<KeyBinding> CommonKeys()
{
    return {
        {wxACCEL_CTRL, 'A', ID_EDIT_SELECT_ALL},
        {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},
        {wxACCEL_CTRL, 'N', ID_FILE_NEW},
        {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
        {wxACCEL_CTRL, 'P', ID_FILE_PRINT},
        {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
        {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
        {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
        {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
        {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
        {wxACCEL_CTRL, 'Y', ID_EDIT_REDO},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
        // Searching works wherever a document can be open, so in every mode.
        {wxACCEL_CTRL, 'F', ID_EDIT_FIND},
        {wxACCEL_NORMAL, WXK_F3, ID_EDIT_FIND_NEXT},
        {wxACCEL_SHIFT, WXK_F3, ID_EDIT_FIND_PREVIOUS},
        {wxACCEL_CTRL, 'H', ID_EDIT_REPLACE},
        {wxACCEL_CTRL, 'G', ID_EDIT_GOTO_LINE},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'F', ID_EDIT_FIND_IN_FILES},
        {wxACCEL_CTRL, '/', ID_EDIT_TOGGLE_COMMENT},
        // Ctrl++ is Ctrl+Shift+= on a US keyboard, a key of its own on others, or the keypad's.
        {wxACCEL_CTRL, '=', ID_VIEW_ZOOM_IN},
        {wxACCEL_CTRL | wxACCEL_SHIFT, '=', ID_VIEW_ZOOM_IN},
        {wxACCEL_CTRL, '+', ID_VIEW_ZOOM_IN},
        {wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_VIEW_ZOOM_IN},
        {wxACCEL_CTRL, '-', ID_VIEW_ZOOM_OUT},
        {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, ID_VIEW_ZOOM_OUT},
        {wxACCEL_CTRL, '0', ID_VIEW_ZOOM_RESET},
        {wxACCEL_CTRL, WXK_NUMPAD0, ID_VIEW_ZOOM_RESET},
        // Documents can be open in every mode.
        {wxACCEL_CTRL, WXK_TAB, ID_WINDOW_NEXT_RECENT},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_TAB, ID_WINDOW_PREV_RECENT},
        {wxACCEL_CTRL, WXK_PAGEDOWN, ID_WINDOW_NEXT_TAB},
        {wxACCEL_CTRL, WXK_PAGEUP, ID_WINDOW_PREV_TAB},
    };
}

static std::vector<KeyBinding> With(std::vector<KeyBinding> keys, std::initializer_list<KeyBinding> more)
{
    // `keys` is a copy of its own, so it can be extended and handed on; the mode's rows follow the
    // common ones.
    keys.insert(keys.end(), more);
    return keys;
}

const std::vector<KeyBinding>& GetKeyTable(int id)
{
    // Attaching needs no project: a host's sources open as they are met.
    static const std::vector<KeyBinding> noProject = With(CommonKeys(), {
        {wxACCEL_CTRL | wxACCEL_ALT, 'P', ID_DEBUG_ATTACH},
    });
    // With a project open but nothing running, F5, F11 and Ctrl+F10 carry the ID_BUILD_ commands.
    // The `pause` table binds the same keys to ID_DEBUG_ commands, so F5 is ID_BUILD_GO here and
    // ID_DEBUG_GO there.
    static const std::vector<KeyBinding> project = With(CommonKeys(), {
        {wxACCEL_CTRL | wxACCEL_ALT, 'P', ID_DEBUG_ATTACH},
        {wxACCEL_NORMAL, WXK_F9, ID_TOGGLE_BREAKPOINT},
        {wxACCEL_ALT, WXK_F7, ID_PROJECT_SETTINGS},
        {wxACCEL_NORMAL, WXK_F7, ID_BUILD_BUILD},
        {wxACCEL_CTRL, WXK_F7, ID_BUILD_COMPILE},
        {wxACCEL_NORMAL, WXK_F5, ID_BUILD_GO},
        {wxACCEL_CTRL, WXK_F5, ID_BUILD_EXECUTE},
        {wxACCEL_NORMAL, WXK_F11, ID_BUILD_STEP_INTO},
        {wxACCEL_CTRL, WXK_F10, ID_BUILD_RUN_TO_CURSOR},
    });
    // While the program runs there is nothing to step or continue: plain F5, F10 and F11 have no
    // row here, and only the stop and restart keys are added for the session.
    static const std::vector<KeyBinding> run = With(CommonKeys(), {
        {wxACCEL_NORMAL, WXK_F9, ID_TOGGLE_BREAKPOINT},
        {wxACCEL_ALT, WXK_F7, ID_PROJECT_SETTINGS},
        {wxACCEL_SHIFT, WXK_F5, ID_DEBUG_STOP},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F5, ID_DEBUG_RESTART},
    });
    static const std::vector<KeyBinding> pause = With(CommonKeys(), {
        {wxACCEL_NORMAL, WXK_F9, ID_TOGGLE_BREAKPOINT},
        {wxACCEL_ALT, WXK_F7, ID_PROJECT_SETTINGS},
        {wxACCEL_NORMAL, WXK_F5, ID_DEBUG_GO},
        {wxACCEL_NORMAL, WXK_F11, ID_DEBUG_STEP_INTO},
        {wxACCEL_CTRL, WXK_F10, ID_DEBUG_RUN_TO_CURSOR},
        {wxACCEL_NORMAL, WXK_F10, ID_DEBUG_STEP_OVER},
        {wxACCEL_SHIFT, WXK_F11, ID_DEBUG_STEP_OUT},
        {wxACCEL_SHIFT, WXK_F5, ID_DEBUG_STOP},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F5, ID_DEBUG_RESTART},
    });
    // The function returns a reference, so an unknown id needs an empty table that outlives the
    // call.
    static const std::vector<KeyBinding> none;
    switch (id) {
    case IDR_ACCEL_NOPROJECT: return noProject;
    case IDR_LUATYPE: return project;
    case IDR_ACCEL_RUN: return run;
    case IDR_ACCEL_BREAK: return pause;
    default: return none;
    }
}

int KeyTableOfMode(int mode)
{
    // The position is the mode, not the order of the ids: mode 0 gives 132, 1 gives 129, 2 gives
    // 130 and 3 gives 131. A mode outside 0 to 3, such as 4, gets the table for no project.
    static const int tables[] = {IDR_ACCEL_NOPROJECT, IDR_LUATYPE, IDR_ACCEL_RUN, IDR_ACCEL_BREAK};
    return mode >= 0 && mode <= 3 ? tables[mode] : IDR_ACCEL_NOPROJECT;
}

wxAcceleratorTable MakeAcceleratorTable(int id)
{
    std::vector<wxAcceleratorEntry> entries;
    // The rows hold command numbers, while the accelerator entries need wx ids, so each command
    // goes through WxIdOf.
    for (const KeyBinding& key : GetKeyTable(id))
        entries.emplace_back(key.flags, key.keyCode, WxIdOf(key.command));
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}
