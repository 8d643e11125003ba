// The fifteen notifications between a debug run and the main frame, and their records.
//
// Every message is synchronous: the sender is blocked until the frame's handler has returned
// on the user-interface thread (a send from that thread to its own window is a direct call).
// Every pointer a message carries, texts as well as records, belongs to the sender and is
// valid only during the call: the frame copies what it keeps. DispatchDebugMessage
// (IDebugNotifications.h) decodes each message below into one typed call. Where a parameter
// or the result is not named it is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <corvel/plugin.h>

// WM_DEBUG_OUTPUT (1025) comes from the plug-in contract.
//   wParam: const char*, the text, appended unchanged (no line break added) to the Debug tab.
//   lParam: 0 for a NUL-terminated text; when positive, the text's length in bytes, so a text
//   may hold NUL bytes (the program's own writes: _ALERT, print, io.write). Sent by the worker
//   (_ALERT, _ERRORMESSAGE, the exit line), by the user-interface thread (the debug chunk's
//   load error while preparing) and by plug-ins from any thread of theirs.
enum {
    // wParam: const char*, the file's absolute path. lParam: the line, 1-based.
    // Result: nonzero when a breakpoint is set at that line of that project file, 0 when none
    // is or no project file has that path. Worker, at every line event of a file chunk.
    WM_DEBUG_QUERY_BREAKPOINT = 1026,
    // wParam: const char*, the file's absolute path. lParam: the line, 1-based.
    // The frame shows the line of that project file (a file outside the project shows
    // nothing). Worker, first message of every stop.
    WM_DEBUG_SHOW_POSITION = 1027,
    // No parameters. Enter UIMODE_RUN. Worker at the start of a run; user-interface thread at
    // every resume, Stop Debugging included.
    WM_DEBUG_RUNNING = 1028,
    // No parameters. Enter UIMODE_BREAK. Worker, its last message before it waits.
    WM_DEBUG_PAUSED = 1029,
    // No parameters. Enter UIMODE_PROJECT. Worker, first message of the exit path.
    WM_DEBUG_EXITED = 1030,
    // No parameters. Empty the call stack: its rows, and the selection becomes none (-1).
    // Worker, before it lists the call stack.
    WM_DEBUG_CLEAR_CALLSTACK = 1031,
    // wParam: const CallStackEntry*, one row to append. Worker, once per level, top first.
    WM_DEBUG_ADD_CALLSTACK = 1032,
    // wParam: the row index. Within the rows: select it, show its file and line as for 1027
    // and list its locals (which sends 1035, 1034 and 1036 from the user-interface thread);
    // otherwise nothing happens. Worker, once per stop, with row 0.
    WM_DEBUG_SELECT_CALLSTACK = 1033,
    // No parameters. Result: the selected call stack row, -1 when none is; the inspection uses
    // it as the stack level. User-interface thread (locals, watches, hover texts).
    WM_DEBUG_GET_LEVEL = 1034,
    // No parameters. Delete every row of the locals list. User-interface thread.
    WM_DEBUG_CLEAR_LOCALS = 1035,
    // wParam: const LocalVariableEntry*, one row to append to the locals list.
    // User-interface thread, once per local.
    WM_DEBUG_ADD_LOCAL = 1036,
    // Reserved: nothing is done, the result is 0.
    WM_DEBUG_RESERVED_1037 = 1037,
    WM_DEBUG_RESERVED_1038 = 1038,
    // No parameters. Re-evaluate every watch (each evaluation sends 1034) and show the results.
    // Worker, once per stop.
    WM_DEBUG_REFRESH_WATCHES = 1039,
};

// The length of a 1025 text as its lParam gives it (a null text has none).
inline size_t DebugOutputLength(const char* text, intptr_t lParam)
{
    if (text == nullptr)
        return 0;
    return lParam > 0 ? static_cast<size_t>(lParam) : std::strlen(text);
}

// The order of one stop: 1027, 1031, one 1032 per level, 1039, 1033 with row 0, then 1029.

enum { UIMODE_NOPROJECT = 0, UIMODE_PROJECT = 1, UIMODE_RUN = 2, UIMODE_BREAK = 3 };

// Built by the worker on its stack for one 1032.
struct CallStackEntry {
    const char* text;   // the row's display text
    const char* file;   // the level's source file: the chunk name after its '@', an absolute path
    int line;           // the level's current line, 1-based
};

// Built by the inspection on its stack for one 1036.
struct LocalVariableEntry {
    const char* name;
    const char* type;    // the Lua type name of the value ("nil", "number", "table", ...)
    const char* value;   // the value's text, empty for types other than number and string
};
