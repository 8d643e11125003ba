// The commands of the window: each documented command number, the name its menu item and
// tool carry in the resources (a wx stock id name where wx has the command), and its status
// bar prompt. wx refuses menu ids of 32767 and above, so events use the wx id of the name.
#pragma once

#include <cstddef>

struct CommandInfo {
    int number;
    const char* name;
    const char* prompt;   // status bar text, then "\n" and the tool tip; may be empty
};

const CommandInfo* FindCommandByNumber(int number);
const CommandInfo* FindCommandByWxId(int wxId);
// The wx id of a documented command number, or wxID_NONE when the number is unknown.
int WxIdOf(int number);
const CommandInfo* GetCommandTable(std::size_t& count);

// The numbers of the program's own commands and panes.
enum CommandNumber {
    ID_VIEW_WORKSPACE = 102,
    ID_VIEW_OUTPUT = 103,
    ID_VIEW_CALLSTACK = 107,
    ID_VIEW_LOCALS = 109,
    ID_VIEW_WATCHES = 111,
    ID_PROJECT_ADD_FILES = 32771,
    ID_FILE_OPEN_PROJECT = 32773,
    ID_FILE_SAVE_PROJECT = 32774,
    ID_FILE_SAVE_PROJECT_AS = 32775,
    ID_PROJECT_SETTINGS = 32776,
    ID_BUILD_COMPILE = 32777,
    ID_BUILD_BUILD = 32778,
    ID_BUILD_REBUILD_ALL = 32779,
    ID_BUILD_CLEAN = 32780,
    ID_BUILD_GO = 32781,
    ID_BUILD_STEP_INTO = 32782,
    ID_BUILD_RUN_TO_CURSOR = 32783,
    ID_BUILD_EXECUTE = 32784,
    ID_DEBUG_RESTART = 32785,
    ID_DEBUG_STOP = 32786,
    ID_DEBUG_BREAK = 32787,
    ID_DEBUG_STEP_OVER = 32788,
    ID_DEBUG_STEP_OUT = 32789,
    ID_DEBUG_STEP_INTO = 32792,
    ID_DEBUG_GO = 32793,
    ID_DEBUG_RUN_TO_CURSOR = 32794,
    ID_TOGGLE_BREAKPOINT = 32798,
    ID_FILE_NEW_PROJECT = 32799,
    ID_FILE_CLOSE_PROJECT = 32800,
    ID_HELP_CONTACT = 32801,
    ID_HELP_LUA_PDF = 32802,
    ID_HELP_HOMEPAGE = 32803,
    ID_HELP_LUA_HOMEPAGE = 32804,
    // Searching the active document.
    ID_EDIT_FIND = 32805,
    ID_EDIT_FIND_NEXT = 32806,
    ID_EDIT_FIND_PREVIOUS = 32807,
    ID_EDIT_REPLACE = 32808,
    ID_EDIT_GOTO_LINE = 32809,
    // Searching the files of the project or of a folder.
    ID_EDIT_FIND_IN_FILES = 32820,
    // Editing helpers of the active document.
    ID_EDIT_TOGGLE_COMMENT = 32821,
    ID_VIEW_ZOOM_IN = 32822,
    ID_VIEW_ZOOM_OUT = 32823,
    ID_VIEW_ZOOM_RESET = 32824,
    // Switching between the open documents: the recent order, then the tab order.
    ID_WINDOW_NEXT_RECENT = 32825,
    ID_WINDOW_PREV_RECENT = 32826,
    ID_WINDOW_NEXT_TAB = 32827,
    ID_WINDOW_PREV_TAB = 32828,
    // Every breakpoint of the project in one list.
    ID_DEBUG_BREAKPOINTS = 32840,
    // Whether an error that would end the program stops it first.
    ID_DEBUG_BREAK_ON_ERRORS = 32841,
    // Debugging a program that runs the agent (a host embedding Lua 5.0).
    ID_DEBUG_ATTACH = 32842,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};
