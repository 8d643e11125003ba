// The program waiting for its input: its reads of descriptor 0 wait beside the debugger's wake,
// so that Break pauses the program there at once, at the line that called the read, rather than
// once a line arrives; Go, a step or Stop then go on from the wait.
//
// The pause is entered on the worker from inside the C library's read of the stream, so it never
// leaves by the run's exit jump: a Stop makes the read return the end of the input, and the hook
// ends the run at the event that follows (the return of the reading C function, or the arming of
// the stop).
#include <cerrno>
#include <unistd.h>

#include "debugger/CDebugger.h"
#include "debugger/CThreadChain.h"
#include "debugger/DebugMessages.h"
#include "debugger/StackLevels.h"

long CDebugger::ReadProgramInput(char* buffer, std::size_t size)
{
    CDebugger* self = HookTarget();
    if (self == nullptr || !IsWorkerThread()) {
        errno = EAGAIN;
        return -1;
    }
    return self->ReadInput(buffer, size);
}

long CDebugger::ReadInput(char* buffer, std::size_t size)
{
    for (;;) {
        if (IsStopping())
            return 0;
        const CInterruptibleWait::Result waited = m_inputWait.Wait(0);
        if (waited == CInterruptibleWait::kFailed)
            return -1;
        if (waited == CInterruptibleWait::kWoken) {
            if (m_nMode.load() == DM_BREAK)
                PauseInRead();
            continue;
        }
        const ssize_t got = read(0, buffer, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return got;
    }
}

// The reading thread's level 0 is the C function that reads (io.read, a lines iterator, a
// file's read); the stop is at the first level above it that runs a file's code. Where that
// cannot be told (a thread resumed deeper than the chain keeps, a read from inside a hook, no
// file level) the Break stays pending and is seen at the next line, as for any C call.
void CDebugger::PauseInRead()
{
    lua_State* main = m_engine.m_L;
    lua_State* L = CThreadChain::Running(main);
    lua_Debug ar;
    if (L == nullptr || !lua_getstack(L, 0, &ar) || !lua_getinfo(L, "S", &ar) || ar.what == nullptr ||
        ar.what[0] != 'C')
        return;
    const int level = StackLevels::FirstFileLevel(L, 1, ar);
    if (level < 0)
        return;
    SetModeUnlessStopping(DM_RUN);
    if (L != main)
        SetHook(main, kHookFull);
    // A step from here counts from the calling line's level, as if the stop were on it.
    m_pStopThread = L;
    m_nStopLevels = StackLevels::Count(L) - level;
    ShowStopAndWait(L, ar.source + 1, ar.currentline);
    m_nDepth = 0;
    if (IsStopping())
        return;
    m_functions.Forget();
    if (L == main)
        SetHook(L, WantedHook(L));
    else if (WantedHook(main) == kHookQuiet)
        SetHook(main, kHookQuiet);
}

void CDebugger::ShowStopAndWait(lua_State* L, const char* file, int line)
{
    m_engine.SetStopThread(L);
    m_bInspectable.store(true);
    Notify(WM_DEBUG_SHOW_POSITION, reinterpret_cast<uintptr_t>(file), line);
    m_engine.ListCallStack(L);
    m_engine.SetFallbackRow(0);
    Notify(WM_DEBUG_REFRESH_WATCHES);
    m_engine.SetFallbackRow(-1);
    Notify(WM_DEBUG_SELECT_CALLSTACK, 0);
    m_evResume.Reset();
    if (!IsStopping()) {
        m_bPaused.store(true);
        Notify(WM_DEBUG_PAUSED);
        if (!IsStopping())
            m_evResume.Wait();
    }
    m_bPaused.store(false);
    m_bInspectable.store(false);
}
