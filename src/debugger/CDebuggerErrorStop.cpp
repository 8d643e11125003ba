// The stop at an error that is about to end the program: the run pauses where the error was
// raised, before its stack unwinds, and the error then goes on as it would have (its traceback,
// then the end of the run).
//
// Lua 5.0 calls an error handler only for the protected call that installed it. The run's own
// call installs one, and a pcall of the program installs none (so the handler is never called
// for an error that a pcall catches): the handler sees exactly the main thread's uncaught
// errors. A coroutine has no handler at all: its error ends its resume, which returns it as a
// value (coroutine.resume: the program has caught it) or raises it again in the resumer (a
// coroutine.wrap function). The library raises every error through luaG_errormsg, which it calls
// through its procedure linkage table, so this executable's definition below sees each error
// of a coroutine first, with its stack whole; and lua_resume likewise, which tells who resumed
// whom, and lua_pcall and lua_cpcall, which tell where C code catches. An error there stops the
// run when every resume between it and the main thread raises it again and no pcall, xpcall or
// protected call from C on the way catches it.
//
// Like the hook path, these frames may leave by longjmp (the stop's ExitRun, a Lua error): no
// object with a destructor is alive in them.
#include <cstring>
#include <dlfcn.h>

#include "debugger/CDebugger.h"
#include "debugger/CLuaBuiltins.h"
#include "debugger/CThreadChain.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "debugger/StackLevels.h"

namespace {

// The standard library's own catching functions, told apart by their C entry points, which the
// program cannot rename away (a copy of pcall is the same function).
struct Catchers {
    lua_CFunction pcall = nullptr;
    lua_CFunction xpcall = nullptr;
    lua_CFunction resume = nullptr;
};

lua_CFunction GlobalFunction(lua_State* L, const char* table, const char* name)
{
    lua_pushstring(L, table);
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_gettable(L, -2);
    lua_CFunction function = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    return function;
}

const Catchers& StandardCatchers()
{
    static const Catchers catchers = [] {
        Catchers found;
        lua_State* L = lua_open();
        if (L == nullptr)
            return found;
        luaopen_base(L);
        lua_settop(L, 0);
        found.pcall = GlobalFunction(L, "_G", "pcall");
        found.xpcall = GlobalFunction(L, "_G", "xpcall");
        found.resume = GlobalFunction(L, "coroutine", "resume");
        lua_close(L);
        return found;
    }();
    return catchers;
}

// The C function running at `level` of L (null for a Lua function or no level).
lua_CFunction FunctionAt(lua_State* L, int level)
{
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_checkstack(L, 1) || !lua_getinfo(L, "f", &ar))
        return nullptr;
    lua_CFunction function = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
    lua_pop(L, 1);
    return function;
}

bool IsCFunctionAt(lua_State* L, int level)
{
    lua_Debug ar;
    return lua_getstack(L, level, &ar) && lua_getinfo(L, "S", &ar) && ar.what != nullptr && ar.what[0] == 'C';
}

// A pcall or xpcall running anywhere on L's stack catches what is raised above it.
bool HasCatcher(lua_State* L, const Catchers& catchers)
{
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!IsCFunctionAt(L, level))
            continue;
        const lua_CFunction function = FunctionAt(L, level);
        if (function != nullptr && (function == catchers.pcall || function == catchers.xpcall))
            return true;
    }
    return false;
}

// Set while an error is being decided: the decision's own lookups may raise (and catch) errors.
thread_local bool t_bDeciding = false;

// Whether an error in coroutine L reaches the main thread uncaught: each resumer raises it again
// unless it is the program's own coroutine.resume (the library's resume called from Lua, which
// returns it), and no pcall or xpcall on any of the threads catches it, nor a protected call
// made from C (a plug-in's own lua_pcall).
bool ReachesMainUncaught(lua_State* L, lua_State* main)
{
    const Catchers& catchers = StandardCatchers();
    while (L != main) {
        if (HasCatcher(L, catchers) || CThreadChain::IsProtected(L))
            return false;
        lua_State* resumer = CThreadChain::ResumerOf(L, main);
        if (resumer == nullptr)
            return false;
        if (FunctionAt(resumer, 0) == catchers.resume && !IsCFunctionAt(resumer, 1))
            return false;
        L = resumer;
    }
    return !HasCatcher(main, catchers) && !CThreadChain::IsProtected(main);
}

// The error value's text as a stop shows it (its message, or that it is not a string), which is
// also how the same error is known again when a resumer raises it again.
const char* ErrorText(lua_State* L, int index)
{
    return lua_isstring(L, index) ? lua_tostring(L, index) : DebugTexts::kErrorNotString;
}

using ErrorMessageFunction = void (*)(lua_State*);
using ResumeFunction = int (*)(lua_State*, int);
using ProtectedCallFunction = int (*)(lua_State*, int, int, int);
using ProtectedCFunctionCall = int (*)(lua_State*, lua_CFunction, void*);

// The library's definition of `name`: the next one after this object, or (inside a library that
// keeps these definitions to itself and is loaded after Lua) the one the process sees.
template <typename Function>
Function LibraryFunction(const char* name, Function self)
{
    void* next = dlsym(RTLD_NEXT, name);
    if (next == nullptr)
        next = dlsym(RTLD_DEFAULT, name);
    return next == reinterpret_cast<void*>(self) ? nullptr : reinterpret_cast<Function>(next);
}

// A protected call made while a function runs on L catches the errors of what it calls. The
// state's outermost call (the run's own, under its handler; a watch's) has none running below it
// and catches nothing the program could have caught itself.
bool CatchesForTheProgram(lua_State* L)
{
    lua_Debug ar;
    return lua_getstack(L, 0, &ar) != 0;
}

} // namespace

// ---- the library's entry points, seen first here ------------------------------------------------

extern "C" void luaG_errormsg(lua_State* L)
{
    static const auto next = LibraryFunction<ErrorMessageFunction>("luaG_errormsg", &luaG_errormsg);
    if (!t_bDeciding) {
        t_bDeciding = true;
        CDebugger::OnCoroutineError(L);
        t_bDeciding = false;
    }
    next(L);
}

extern "C" int lua_resume(lua_State* L, int narg)
{
    static const auto next = LibraryFunction<ResumeFunction>("lua_resume", &lua_resume);
    CDebugger::BeforeResume(L);
    CThreadChain::EnterResume(L);
    const int status = next(L, narg);
    CThreadChain::LeaveResume();
    return status;
}

// Plug-ins call these through their linkage tables too, and the standard pcall and xpcall call
// lua_pcall from the library's other half.
extern "C" int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc)
{
    static const auto next = LibraryFunction<ProtectedCallFunction>("lua_pcall", &lua_pcall);
    if (!CatchesForTheProgram(L))
        return next(L, nargs, nresults, errfunc);
    CThreadChain::EnterProtected(L);
    const int status = next(L, nargs, nresults, errfunc);
    CThreadChain::LeaveProtected();
    return status;
}

extern "C" int lua_cpcall(lua_State* L, lua_CFunction function, void* data)
{
    static const auto next = LibraryFunction<ProtectedCFunctionCall>("lua_cpcall", &lua_cpcall);
    if (!CatchesForTheProgram(L))
        return next(L, function, data);
    CThreadChain::EnterProtected(L);
    const int status = next(L, function, data);
    CThreadChain::LeaveProtected();
    return status;
}

// ---- the run's error handler --------------------------------------------------------------------

// The handler of the run's protected call: the stop, then _ERRORMESSAGE as the run found it
// (upvalue 1), called as if it were the handler itself so that its traceback is the same.
int CLuaDebugEngine::ReportUncaughtError(lua_State* L)
{
    CDebugger::OnUncaughtError(L);
    lua_CFunction report = lua_tocfunction(L, lua_upvalueindex(1));
    if (report != nullptr)
        return report(L);
    if (!lua_isfunction(L, lua_upvalueindex(1)))
        return lua_gettop(L);
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}

void CDebugger::OnUncaughtError(lua_State* L)
{
    CDebugger* self = HookTarget();
    if (self == nullptr || !IsWorkerThread() || L != self->m_engine.m_L)
        return;
    // The error of a coroutine that already stopped the run, raised again by its resumers.
    if (self->m_bRaisedAgain) {
        self->m_bRaisedAgain = false;
        if (self->m_strRaisedAgain == ErrorText(L, 1))
            return;
    }
    // Level 0 is the handler.
    self->StopAtError(L, 1);
}

void CDebugger::OnCoroutineError(lua_State* L)
{
    CDebugger* self = HookTarget();
    if (self == nullptr || !IsWorkerThread() || L == self->m_engine.m_L || !self->m_bBreakOnErrors.load() ||
        self->IsStopping())
        return;
    // Each resumer on the way raises the stopped error again.
    if (self->m_bRaisedAgain && self->m_strRaisedAgain == ErrorText(L, -1))
        return;
    if (!ReachesMainUncaught(L, self->m_engine.m_L))
        return;
    self->StopAtError(L, 0);
    if (!self->IsStopping()) {
        self->m_bRaisedAgain = true;
        self->m_strRaisedAgain = ErrorText(L, -1);
        return;
    }
    // Stopped here, the run ends before the error reaches the main thread: its traceback is
    // written as the main thread's handler would have written it, from the main thread's
    // resume call (level 0 is the library's resume under a wrap function, else the wrap itself).
    lua_State* main = self->m_engine.m_L;
    const int level = FunctionAt(main, 0) == StandardCatchers().resume ? 1 : 0;
    if (lua_checkstack(L, 8))
        CLuaBuiltins::WriteTracebackOf(L, main, level);
    self->ExitRun();
}

// Runs on the worker, inside the raise. Nothing happens when the stop is off, the run is ending
// or no level of a file is on the stack (a stripped chunk has no lines to show).
void CDebugger::StopAtError(lua_State* L, int firstLevel)
{
    if (!m_bBreakOnErrors.load() || IsStopping() || m_bExiting.load())
        return;
    lua_Debug ar;
    if (StackLevels::FirstFileLevel(L, firstLevel, ar) < 0)
        return;
    const int message = lua_gettop(L);
    m_strErrorMessage = ErrorText(L, message);
    m_bErrorStop = true;
    WaitAtError(L, ar.source + 1, ar.currentline);
    m_bErrorStop = false;
    m_strErrorMessage.clear();
}

// The stop sequence of StopAt, for a stop the program does not go on from: whatever the command,
// the error continues (its traceback first, also for Stop), and no step has a line to reach.
void CDebugger::WaitAtError(lua_State* L, const char* file, int line)
{
    SetModeUnlessStopping(DM_RUN);
    m_pStopThread = L;
    m_nStopLevels = 0;
    ShowStopAndWait(L, file, line);
    m_engine.SetStopThread(nullptr);
    // A run stopped here still ended with its error.
    if (IsStopping())
        m_engine.m_nRunStatus = LUA_ERRRUN;
    SetModeUnlessStopping(DM_RUN);
}
