// Hook events decided before the library calls the hook. In a function that holds a breakpoint
// every line runs the hook, and the library's way there (saving the stack, the call record,
// the hook's own frame) costs as much as a short line itself; a line that asks nothing, or the
// pass of a conditional breakpoint whose condition is false or a hit count not yet reached,
// needs none of it. Nor does a call or return in Run mode that enters or leaves a function
// whose reach is known and keeps the hook as it is, which is most calls of a program with
// breakpoints elsewhere. The library calls luaD_callhook through its procedure linkage table,
// so this executable's definition below sees each event first and hands on all others (and
// every event until the frame layout is trusted, see LuaFrame.h and CallFrameProbe.h).
//
// Only the run's own hook in Run mode is decided here, on the worker, with no index change
// pending; what is decided is exactly what the hook would have decided (CLineDecisions learns
// it from the hook's own decisions, CFunctionBreakpoints keeps the reach the hook found), and
// a pass it decides touches nothing but its count.
#include <dlfcn.h>

#include "debugger/CDebugger.h"

namespace {

using CallHookFunction = void (*)(lua_State*, int, int);

} // namespace

// The common case first and alone: a line no breakpoint is on.
__attribute__((always_inline)) inline CDebugger::LineVerdict CDebugger::SortLineBeforeHook(lua_State* L, int line)
{
    CDebugger* self = theDebugger;   // null when the process only serves hosts (their hook routes)
    if (!LuaFrame::IsTrusted() || self == nullptr || LuaFrame::HookOf(L) != CLuaDebugEngine::DebugHook ||
        self->m_pProgramHookThread.load(std::memory_order_relaxed) == L ||
        self->m_nMode.load(std::memory_order_relaxed) != DM_RUN || self->m_bIndexPending.load(std::memory_order_relaxed))
        return kLineHook;
    return __builtin_expect(!self->m_workerIndex.IsLineMarked(line), 1) ? kLineDecided : kLinePass;
}

// Off the worker, Lua runs only while the worker waits in a stop (a watch that resumes a
// coroutine): such events are not the run's, and are left to the hook, which ignores them.
bool CDebugger::DecideLinePass(lua_State* L)
{
    CDebugger* self = theDebugger;   // not null: SortLineBeforeHook saw it
    if (self->m_bInspectable.load(std::memory_order_relaxed) || !LuaFrame::HooksAllowed(L))
        return false;
    const CLineDecisions::Entry* entry = self->m_lines.Find(LuaFrame::Instruction(L), self->m_functions.GetStamp());
    if (entry == nullptr)
        return false;
    if (entry->kind == CLineDecisions::kNothing)
        return true;
    return CBreakpointActions::PassesQuietly(L, *entry);
}

// The run's debugger when a call, return or tail return event of `L` may be decided before
// the hook: the run's main thread on the worker, tracked in Run mode, with the run's hook and
// the library's hook permission (so nothing here runs inside a hook or a stop); else null.
__attribute__((always_inline)) inline CDebugger* CDebugger::DecidingCallsOf(lua_State* L)
{
    CDebugger* self = theDebugger;
    if (self == nullptr || L != self->m_pDecidedState.load(std::memory_order_relaxed) || t_pExitJump == nullptr ||
        LuaFrame::HookOf(L) != CLuaDebugEngine::DebugHook || !LuaFrame::HooksAllowed(L) ||
        self->m_nMode.load(std::memory_order_relaxed) != DM_RUN || self->m_bIndexPending.load(std::memory_order_relaxed))
        return nullptr;
    return self;
}

// Decided when the callee is known already and the hook stays as it is, which is nearly every
// call of a program that runs no breakpoint's function. What OnCallEvent and TrackCall would
// do, without the hook record, except the call depth: only steps read it, and a step starts
// from a stop, which sets it.
__attribute__((always_inline)) inline bool CDebugger::DecideCallBeforeHook(lua_State* L)
{
    CDebugger* self = DecidingCallsOf(L);
    if (self == nullptr)
        return false;
    const unsigned slot = LuaFrame::CallSlot(L);
    CFunctionBreakpoints::Reach reach;
    if (!self->m_functions.KnownCall(L, slot, reach) || self->StateFor(reach) != self->m_nHookState)
        return false;
    if (slot < kSlots)
        self->m_slots[slot].source = nullptr;
    return true;
}

// The same for a return (decided when the function returned to is known) or a tail return.
__attribute__((always_inline)) inline bool CDebugger::DecideReturnBeforeHook(lua_State* L, int event)
{
    CDebugger* self = DecidingCallsOf(L);
    if (self == nullptr)
        return false;
    if (event == LUA_HOOKTAILRET)
        return true;
    CFunctionBreakpoints::Reach reach;
    return self->m_functions.KnownReturn(LuaFrame::CallSlot(L), reach) && self->StateFor(reach) == self->m_nHookState;
}

const CNativeCondition::Source* CDebugger::LearnLine(lua_State* L, lua_Debug* ar, bool breakpoint, int rule)
{
    if (!LuaFrame::IsTrusted() || (breakpoint && rule < 0))
        return nullptr;   // a plain breakpoint always stops
    const void* at = LuaFrame::Instruction(L);
    // Known already: a pass left to the hook (a condition that held, or Lua's).
    if (const CLineDecisions::Entry* known = m_lines.Find(at, m_functions.GetStamp()))
        return known->kind == CLineDecisions::kNative ? known->sources : nullptr;
    CLineDecisions::Entry entry;
    entry.at = at;
    entry.rule = rule;
    if (breakpoint)
        m_actions.Bind(L, ar, rule, entry);
    entry.stamp = m_functions.GetStamp();   // after Bind, which may have run the collector
    m_lines.Put(entry);
    const CLineDecisions::Entry* kept = m_lines.Find(entry.at, entry.stamp);
    return kept != nullptr && kept->kind == CLineDecisions::kNative ? kept->sources : nullptr;
}

namespace {

const CallHookFunction s_libraryCallHook = reinterpret_cast<CallHookFunction>(dlsym(RTLD_NEXT, "luaD_callhook"));

__attribute__((noinline)) void CallLibraryHook(lua_State* L, int event, int line)
{
    s_libraryCallHook(L, event, line);
}

__attribute__((noinline)) void PassOrHandOn(lua_State* L, int line)
{
    if (!CDebugger::DecideLinePass(L))
        s_libraryCallHook(L, LUA_HOOKLINE, line);
}

__attribute__((noinline)) void EnterOrHandOn(lua_State* L, int line)
{
    if (!CDebugger::DecideCallBeforeHook(L))
        s_libraryCallHook(L, LUA_HOOKCALL, line);
}

__attribute__((noinline)) void LeaveOrHandOn(lua_State* L, int event, int line)
{
    if (!CDebugger::DecideReturnBeforeHook(L, event))
        s_libraryCallHook(L, event, line);
}

} // namespace

// Every way on from here is a return or a jump to a function of its own: with no call to come
// back from, an event decided here saves only the few registers its decision needs.
extern "C" void luaD_callhook(lua_State* L, int event, int line)
{
    if (event == LUA_HOOKCALL)
        return EnterOrHandOn(L, line);
    if (event == LUA_HOOKLINE) {
        const CDebugger::LineVerdict verdict = CDebugger::SortLineBeforeHook(L, line);
        if (verdict == CDebugger::kLineDecided)
            return;
        if (verdict == CDebugger::kLinePass)
            return PassOrHandOn(L, line);
    } else if (event != LUA_HOOKCOUNT) {
        return LeaveOrHandOn(L, event, line);
    }
    CallLibraryHook(L, event, line);
}
