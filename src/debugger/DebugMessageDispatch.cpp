// Decoding of the debug notifications into calls of IDebugNotifications: the one place that
// knows how each message packs its payload.
#include <climits>

#include "debugger/DebugMessages.h"
#include "debugger/IDebugNotifications.h"

// Turns one message's two integer parameters into typed arguments and calls the matching handler
// of the receiver. The small helpers undo the packing: a pointer, a line or a row index. Only the
// breakpoint query and the level request hand an answer back; every other message returns 0.
static const char* Text(uintptr_t wParam)
{
    return reinterpret_cast<const char*>(wParam);
}

static int Line(intptr_t lParam)
{
    return static_cast<int>(lParam);
}

// Row indexes beyond int's range cannot name a row; they become -1, which none is.
static int Row(uintptr_t wParam)
{
    // The range test comes before the cast, so 2147483647 stays a row but 2147483648 gives -1. On
    // a 64-bit build a bare cast would cut 4294967296 down to row 0, which may exist.
    return wParam <= static_cast<uintptr_t>(INT_MAX) ? static_cast<int>(wParam) : -1;
}

intptr_t DispatchDebugMessage(IDebugNotifications& receiver, unsigned int msg, uintptr_t wParam,
                              intptr_t lParam)
{
    switch (msg) {
    case WM_DEBUG_OUTPUT:
        // The length needs both parameters: a positive lParam is taken as it is, 0 makes it
        // measure the text, and a null text gives length 0.
        receiver.OnDebugOutput(Text(wParam), DebugOutputLength(Text(wParam), lParam));
        return 0;
    case WM_DEBUG_QUERY_BREAKPOINT:
        return receiver.OnQueryBreakpoint(Text(wParam), Line(lParam)) ? 1 : 0;
    case WM_DEBUG_SHOW_POSITION:
        receiver.OnShowPosition(Text(wParam), Line(lParam));
        return 0;
    case WM_DEBUG_RUNNING:
        receiver.OnDebugRunning();
        return 0;
    case WM_DEBUG_PAUSED:
        receiver.OnDebugPaused();
        return 0;
    case WM_DEBUG_EXITED:
        receiver.OnDebugExited();
        return 0;
    case WM_DEBUG_CLEAR_CALLSTACK:
        receiver.OnClearCallStack();
        return 0;
    case WM_DEBUG_ADD_CALLSTACK:
        receiver.OnAddCallStack(*reinterpret_cast<const CallStackEntry*>(wParam));
        return 0;
    case WM_DEBUG_SELECT_CALLSTACK:
        receiver.OnSelectCallStack(Row(wParam));
        return 0;
    case WM_DEBUG_GET_LEVEL:
        // The level goes back with its sign, so -1 for no selection reaches the sender as -1.
        return receiver.OnGetLevel();
    case WM_DEBUG_CLEAR_LOCALS:
        receiver.OnClearLocals();
        return 0;
    case WM_DEBUG_ADD_LOCAL:
        receiver.OnAddLocal(*reinterpret_cast<const LocalVariableEntry*>(wParam));
        return 0;
    case WM_DEBUG_REFRESH_WATCHES:
        receiver.OnRefreshWatches();
        return 0;
    default:
        return 0;
    }
}
