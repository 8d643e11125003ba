// The command table: numbers, resource names and prompts, in one place.
#include "editor/CommandIds.h"

#include <unordered_map>

#include <wx/defs.h>
#include <wx/xrc/xmlres.h>

// Ties each command number to a resource name and a prompt, and translates between those numbers
// and the ids wx uses in events. The rows of this constant array are the only data, and the
// functions below are different ways into it. A number reaches its row by a scan, and the row's
// name then gives the wx id through wxXmlResource::GetXRCID. The way back, from a wx id to a row,
// goes through a map built from the same names on first use. Callers receive pointers into the
// array, which stay valid for the whole run and are never theirs to free.
static const CommandInfo kCommands[] = {
    {ID_VIEW_WORKSPACE, "ID_VIEW_WORKSPACE", "Show or hide the workspace\nToggle Workspace"},
    {ID_VIEW_OUTPUT, "ID_VIEW_OUTPUT", "Show or hide the output\nToggle Output"},
    {ID_VIEW_CALLSTACK, "ID_VIEW_CALLSTACK", "Show or hide the call stack\nToggle Call Stack"},
    {ID_VIEW_LOCALS, "ID_VIEW_LOCALS", "Show or hide local variables\nToggle Local Variables"},
    {ID_VIEW_WATCHES, "ID_VIEW_WATCHES", "Show or hide watch\nToggle Watch"},
    {ID_PROJECT_ADD_FILES, "ID_PROJECT_ADD_FILES", "Inserts existing file(s) into project"},
    {ID_FILE_OPEN_PROJECT, "ID_FILE_OPEN_PROJECT", "Opens an existing project"},
    {ID_FILE_SAVE_PROJECT, "ID_FILE_SAVE_PROJECT", "Saves the project"},
    {ID_FILE_SAVE_PROJECT_AS, "ID_FILE_SAVE_PROJECT_AS", "Saves the project under new name"},
    {ID_PROJECT_SETTINGS, "ID_PROJECT_SETTINGS", "Edits the project build and debug settings"},
    {ID_BUILD_COMPILE, "ID_BUILD_COMPILE", "Compiles the file"},
    {ID_BUILD_BUILD, "ID_BUILD_BUILD", "Builds the project\nBuild"},
    {ID_BUILD_REBUILD_ALL, "ID_BUILD_REBUILD_ALL", "Rebuilds the current project"},
    {ID_BUILD_CLEAN, "ID_BUILD_CLEAN", "Deletes intermediate and output files (cleans the project)"},
    {ID_BUILD_GO, "ID_BUILD_GO", "Starts or continues the program\nGo"},
    {ID_BUILD_STEP_INTO, "ID_BUILD_STEP_INTO", "Steps into the next statement"},
    {ID_BUILD_RUN_TO_CURSOR, "ID_BUILD_RUN_TO_CURSOR", "Runs the program to the line containing the cursor"},
    {ID_BUILD_EXECUTE, "ID_BUILD_EXECUTE", "Executes the program"},
    {ID_DEBUG_RESTART, "ID_DEBUG_RESTART", "Restarts the program"},
    {ID_DEBUG_STOP, "ID_DEBUG_STOP", "Stops debugging the program\nStop Debugging"},
    {ID_DEBUG_BREAK, "ID_DEBUG_BREAK", "Stops program execution; breaks into the debugger\nBreak"},
    {ID_DEBUG_STEP_OVER, "ID_DEBUG_STEP_OVER", "Steps over the next statement\nStep Over"},
    {ID_DEBUG_STEP_OUT, "ID_DEBUG_STEP_OUT", "Steps out of the current function\nStep Out"},
    {ID_DEBUG_STEP_INTO, "ID_DEBUG_STEP_INTO", "Steps into the next statement\nStep Into"},
    {ID_DEBUG_GO, "ID_DEBUG_GO", ""},
    {ID_DEBUG_RUN_TO_CURSOR, "ID_DEBUG_RUN_TO_CURSOR", "Runs the program to the line containing the cursor\nRun to Cursor"},
    {ID_DEBUG_BREAK_ON_ERRORS, "ID_DEBUG_BREAK_ON_ERRORS",
     "Stops the program where an error that would end it is raised\nBreak on Errors"},
    {ID_DEBUG_ATTACH, "ID_DEBUG_ATTACH",
     "Debugs a running program that serves the Corvel agent, at its address\nAttach to Program"},
    {ID_TOGGLE_BREAKPOINT, "ID_TOGGLE_BREAKPOINT", "Turns Breakpoint On/Off"},
    {ID_FILE_NEW_PROJECT, "ID_FILE_NEW_PROJECT", "Opens a new project"},
    {ID_FILE_CLOSE_PROJECT, "ID_FILE_CLOSE_PROJECT", "Close current project\nClose Project"},
    {ID_HELP_CONTACT, "ID_HELP_CONTACT", ""},
    {ID_HELP_LUA_PDF, "ID_HELP_LUA_PDF", ""},
    {ID_HELP_HOMEPAGE, "ID_HELP_HOMEPAGE", ""},
    {ID_HELP_LUA_HOMEPAGE, "ID_HELP_LUA_HOMEPAGE", ""},
    {ID_EDIT_FIND, "ID_EDIT_FIND", "Find the specified text\nFind"},
    {ID_EDIT_FIND_NEXT, "ID_EDIT_FIND_NEXT", "Find the next occurrence of the specified text\nFind Next"},
    {ID_EDIT_FIND_PREVIOUS, "ID_EDIT_FIND_PREVIOUS", "Find the previous occurrence of the specified text\nFind Previous"},
    {ID_EDIT_REPLACE, "ID_EDIT_REPLACE", "Replace specific text with different text\nReplace"},
    {ID_EDIT_GOTO_LINE, "ID_EDIT_GOTO_LINE", "Move to a specified line\nGo To Line"},
    {ID_EDIT_FIND_IN_FILES, "ID_EDIT_FIND_IN_FILES", "Find text in the files of the project or of a folder\nFind in Files"},
    {ID_EDIT_TOGGLE_COMMENT, "ID_EDIT_TOGGLE_COMMENT", "Comment or uncomment the selected lines\nToggle Comment"},
    {ID_VIEW_ZOOM_IN, "ID_VIEW_ZOOM_IN", "Make the text of the document larger\nZoom In"},
    {ID_VIEW_ZOOM_OUT, "ID_VIEW_ZOOM_OUT", "Make the text of the document smaller\nZoom Out"},
    {ID_VIEW_ZOOM_RESET, "ID_VIEW_ZOOM_RESET", "Show the text of the document at its normal size\nReset Zoom"},
    {ID_WINDOW_NEXT_RECENT, "ID_WINDOW_NEXT_RECENT", "Switch to the document used before this one\nPrevious Document"},
    {ID_WINDOW_PREV_RECENT, "ID_WINDOW_PREV_RECENT", "Switch to the document used longest ago\nOldest Document"},
    {ID_WINDOW_NEXT_TAB, "ID_WINDOW_NEXT_TAB", "Switch to the document of the next tab\nNext Tab"},
    {ID_WINDOW_PREV_TAB, "ID_WINDOW_PREV_TAB", "Switch to the document of the previous tab\nPrevious Tab"},
    {ID_DEBUG_BREAKPOINTS, "ID_DEBUG_BREAKPOINTS", "Lists every breakpoint of the project to enable, disable, edit or delete\nBreakpoints"},
    // The framework's commands, with the framework's standard prompts. Close and Exit have ids of
    // their own: the toolkit would give its stock items keys (Ctrl+W, Ctrl+Q) that no key table has.
    {ID_FILE_NEW, "wxID_NEW", "Create a new document\nNew"},
    {ID_FILE_OPEN, "wxID_OPEN", "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "ID_FILE_CLOSE", "Close the active document\nClose"},
    {ID_FILE_SAVE, "wxID_SAVE", "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "wxID_SAVEAS", "Save the active document with a new name\nSave As"},
    {ID_FILE_PRINT_SETUP, "wxID_PRINT_SETUP", "Change the printer and printing options\nPage Setup"},
    {ID_FILE_PRINT, "wxID_PRINT", "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "wxID_PREVIEW", "Display full pages\nPrint Preview"},
    {ID_FILE_MRU_FILE1, "wxID_FILE1", "Open this document"},
    {ID_EDIT_CLEAR, "wxID_CLEAR", "Erase the selection\nErase"},
    {ID_EDIT_COPY, "wxID_COPY", "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "wxID_CUT", "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_PASTE, "wxID_PASTE", "Insert Clipboard contents\nPaste"},
    {ID_EDIT_SELECT_ALL, "wxID_SELECTALL", "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "wxID_UNDO", "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "wxID_REDO", "Redo the previously undone action\nRedo"},
    {ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE, "ID_WINDOW_TILE", "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_APP_ABOUT, "wxID_ABOUT", "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "ID_APP_EXIT", "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "ID_NEXT_PANE", "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "ID_PREV_PANE", "Switch back to the previous window pane\nPrevious Pane"},
    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "Show or hide the status bar\nToggle StatusBar"},
};

// Hands out the array itself, not a copy, so a caller can walk every row in the order written
// above. The count comes back through the reference because the returned pointer carries no
// length.
const CommandInfo* GetCommandTable(std::size_t& count)
{
    // The division gives the number of rows only because kCommands is a true array in this file;
    // on a pointer it would compile and give a wrong count. A row added to the table is counted
    // without any change here.
    count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

// Takes the program's own number, such as 32771, and not the id found in a wx event; those go to
// FindCommandByWxId. The two kinds of id are both plain int, so the compiler does not catch a
// mix-up.
const CommandInfo* FindCommandByNumber(int number)
{
    // Compares row by row and stops at the first match, so if two rows shared a number the later
    // one could never be reached from here. The order of the rows is otherwise free, since nothing
    // relies on them being sorted.
    for (const CommandInfo& command : kCommands)
        if (command.number == number)
            return &command;
    // An unknown number is an ordinary outcome: 57617 has no row, as only 57616 of the recent file
    // entries is listed. Callers have to test for null before reading the name or the prompt.
    return nullptr;
}

// The reverse of WxIdOf: given the id carried by a wx event, it finds the row with the command's
// number and prompt. For example wxID_NEW leads to the row whose number is 57600. It returns null
// for an id that no row's name resolves to, such as wxID_FILE2.
const CommandInfo* FindCommandByWxId(int wxId)
{
    // Asked for every menu and tool update: a map made once.
    static const std::unordered_map<int, const CommandInfo*> byWxId = [] {
        // Runs once, on the first call, and the map is not rebuilt afterwards. That is sound
        // because the table is constant and GetXRCID keeps returning the same id for a name during
        // a run. The values point at the rows themselves, and emplace keeps the earlier row if two
        // names gave the same id.
        std::unordered_map<int, const CommandInfo*> map;
        for (const CommandInfo& command : kCommands)
            map.emplace(wxXmlResource::GetXRCID(command.name), &command);
        return map;
    }();
    // Uses find and not the index operator, which would insert an empty entry for each unknown id
    // and does not compile on a const map.
    const auto found = byWxId.find(wxId);
    return found != byWxId.end() ? found->second : nullptr;
}

// Goes from number to row to name to wx id. For 57600 the row's name is "wxID_NEW", which GetXRCID
// resolves to the stock id; for 32771 the name "ID_PROJECT_ADD_FILES" is no stock name, so wx
// assigns an id when the name is first asked for. Such an id can differ between runs, so it should
// not be stored or compared with a literal.
int WxIdOf(int number)
{
    const CommandInfo* command = FindCommandByNumber(number);
    // GetXRCID would hand out a fresh id for a misspelt name instead of failing, so the name in
    // the row has to match the one in the resources exactly. Only an unknown number gives
    // wxID_NONE.
    return command != nullptr ? wxXmlResource::GetXRCID(command->name) : wxID_NONE;
}
