// The synchronous call carrier that stands in for window messages. A receiver has one
// WindowProc entry that always runs on its owner thread (the thread that made the carrier).
// A send from the owner thread is a direct call; from any other thread it queues the call,
// wakes the owner through the installed wake-up callback and blocks until the handler has
// returned its result. The owner serves queued calls from its event loop and from any wait of
// its own with PeekMessage/PumpMessage.
#pragma once

#include <cstdint>
#include <functional>

#include <corvel/plugin.h>

class IMessageReceiver {
public:
    virtual ~IMessageReceiver() = default;
    virtual intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) = 0;
};

class CMessageCarrier {
public:
    explicit CMessageCarrier(IMessageReceiver& receiver);
    ~CMessageCarrier();
    CMessageCarrier(const CMessageCarrier&) = delete;
    CMessageCarrier& operator=(const CMessageCarrier&) = delete;

    // Called on the sending thread each time a call is queued (for example to post an idle
    // event to the GUI loop). May be empty.
    void SetWakeUp(std::function<void()> wakeUp);

    // The handle given to the engine and to plug-ins; SendMessage(GetHandle(), ...) reaches
    // this carrier from any thread.
    HWND GetHandle();

    intptr_t Send(unsigned int msg, uintptr_t wParam, intptr_t lParam);
    // Any thread: the owner's wait in progress (or its next one) returns at once, for an event
    // it polls for that brings no call (a worker that has ended, a command line that arrived).
    void Wake();

    // Owner thread only.
    bool PeekMessage() const;   // a call is queued
    bool PumpMessage();         // serves one queued call; false when none was queued
    // Waits up to `milliseconds` for a queued call (0 = do not wait) or a Wake; true when a
    // call is queued.
    bool WaitMessage(int milliseconds) const;
    bool IsOwnerThread() const;

private:
    struct Impl;
    struct Window {
        CorvelWindow window;   // first member: HWND points here
        CMessageCarrier* carrier;
    };
    Window m_window;
    Impl* m_pImpl;
};
