// The fifteen notifications of a debug run as typed calls. DispatchDebugMessage decodes a
// message (DebugMessages.h says what each carries) into one call of this interface, so each
// receiver (the IDE's frame, corvel-cli, the tests) implements behaviour, not decoding.
// Every call runs on the receiver's thread while the worker waits for its result; pointers
// live only for the call.
#pragma once

#include <cstddef>
#include <cstdint>

struct CallStackEntry;
struct LocalVariableEntry;

class IDebugNotifications {
public:
    virtual ~IDebugNotifications() = default;

    // `length` bytes of `text`, NUL bytes included.
    virtual void OnDebugOutput(const char* text, size_t length) = 0;          // 1025
    virtual bool OnQueryBreakpoint(const char* file, int line) = 0;           // 1026
    virtual void OnShowPosition(const char* file, int line) = 0;              // 1027
    virtual void OnDebugRunning() = 0;                                        // 1028
    virtual void OnDebugPaused() = 0;                                         // 1029
    virtual void OnDebugExited() = 0;                                         // 1030
    virtual void OnClearCallStack() = 0;                                      // 1031
    virtual void OnAddCallStack(const CallStackEntry& entry) = 0;             // 1032
    virtual void OnSelectCallStack(int row) = 0;                              // 1033
    virtual int OnGetLevel() = 0;                                             // 1034
    virtual void OnClearLocals() = 0;                                         // 1035
    virtual void OnAddLocal(const LocalVariableEntry& entry) = 0;             // 1036
    virtual void OnRefreshWatches() = 0;                                      // 1039
};

// Decodes one message into its call; unknown and reserved messages answer 0.
intptr_t DispatchDebugMessage(IDebugNotifications& receiver, unsigned int msg, uintptr_t wParam,
                              intptr_t lParam);
