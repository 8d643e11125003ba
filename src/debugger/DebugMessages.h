// The fifteen notifications between a debug run and the main frame, and their records.
#pragma once

#include <corvel/plugin.h>

enum {
    WM_DEBUG_QUERY_BREAKPOINT = 1026,
    WM_DEBUG_SHOW_POSITION = 1027,
    WM_DEBUG_RUNNING = 1028,
    WM_DEBUG_PAUSED = 1029,
    WM_DEBUG_EXITED = 1030,
    WM_DEBUG_CLEAR_CALLSTACK = 1031,
    WM_DEBUG_ADD_CALLSTACK = 1032,
    WM_DEBUG_SELECT_CALLSTACK = 1033,
    WM_DEBUG_GET_LEVEL = 1034,
    WM_DEBUG_CLEAR_LOCALS = 1035,
    WM_DEBUG_ADD_LOCAL = 1036,
    WM_DEBUG_RESERVED_1037 = 1037,
    WM_DEBUG_RESERVED_1038 = 1038,
    WM_DEBUG_REFRESH_WATCHES = 1039,
};
// WM_DEBUG_OUTPUT (1025) comes from the plug-in contract.

enum { UIMODE_NOPROJECT = 0, UIMODE_PROJECT = 1, UIMODE_RUN = 2, UIMODE_BREAK = 3 };

struct CallStackEntry {
    const char* text;
    const char* file;
    int line;
};

struct LocalVariableEntry {
    const char* name;
    const char* type;
    const char* value;
};
