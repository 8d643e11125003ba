// The program's own debug library and os.exit inside a run: debug.sethook and debug.gethook
// beside the debugger's hook, the call of the program's hook at an event, and os.exit through
// the run's exit. The standard plug-in finds these in the registry; they are kept apart from
// the controller's stop decisions as Lua keeps its debug library apart from its debug core.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "debugger/CDebugger.h"
#include "debugger/CProgramStdin.h"
#include "debugger/DebugTexts.h"

// What the standard plug-in finds in the registry: the program's path (its arg[0]), the
// debug library's hook functions that live beside the debugger's own hook, os.exit, and the
// stream the io library reads as the program's standard input.
void CDebugger::OfferToPlugins(const std::string& chunk)
{
    lua_State* L = m_engine.m_L;
    if (L == nullptr)
        return;
    lua_pushstring(L, "corvel.program");
    lua_pushstring(L, chunk.c_str());
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "corvel.sethook");
    lua_pushcfunction(L, SetProgramHook);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "corvel.gethook");
    lua_pushcfunction(L, GetProgramHook);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "corvel.exit");
    lua_pushcfunction(L, ExitProgram);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "corvel.stdin");
    lua_pushcfunction(L, CProgramStdin::OpenForProgram);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The program shares the IDE's process, so os.exit ends the run, not the process: through the
// run's own exit, which never goes back into Lua, so no pcall of the program catches it. A watch
// or value tip runs on another thread, where the program cannot end.
int CDebugger::ExitProgram(lua_State* L)
{
    CDebugger* self = HookTarget();
    // Clamped: a number beyond int has no exit status of its own, and casting it is undefined.
    const lua_Number number = luaL_optnumber(L, 1, EXIT_SUCCESS);
    const int status = number <= INT_MIN ? INT_MIN : number >= INT_MAX ? INT_MAX : static_cast<int>(number);
    if (self == nullptr || !IsWorkerThread())
        return luaL_error(L, "%s", DebugTexts::kExitOutsideProgram);
    self->m_nExitStatus.store(status);
    self->ExitRun();
    return 0;
}

// ---- the program's own hook (debug.sethook) ---------------------------------------------------

namespace {

const char* const kProgramHookKey = "corvel.programhook";

} // namespace

// debug.sethook(hook, mask [, count]) for the thread that calls it, beside the debugger's hook:
// the debugger then traces that thread fully and hands the program's hook the events it asked
// for, as the stock library would.
int CDebugger::SetProgramHook(lua_State* L)
{
    CDebugger* self = HookTarget();
    const bool off = lua_isnoneornil(L, 1);
    const char* mask = off ? "" : luaL_checkstring(L, 2);
    const int count = off ? 0 : static_cast<int>(luaL_optnumber(L, 3, 0));
    if (!off)
        luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushstring(L, kProgramHookKey);
    if (off)
        lua_pushnil(L);
    else
        lua_pushvalue(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (self == nullptr)
        return 0;
    int events = 0;
    if (std::strchr(mask, 'c') != nullptr)
        events |= LUA_MASKCALL;
    if (std::strchr(mask, 'r') != nullptr)
        events |= LUA_MASKRET;
    if (std::strchr(mask, 'l') != nullptr)
        events |= LUA_MASKLINE;
    if (count > 0)
        events |= LUA_MASKCOUNT;
    self->m_nProgramMask = events;
    self->m_nProgramCount = count > 0 ? count : 0;
    // The stock library's lua_sethook swallows the next line event; so does the program's hook.
    self->m_bSkipProgramLine = (events & LUA_MASKLINE) != 0;
    self->m_pProgramHookThread.store(off || events == 0 ? nullptr : L);
    self->UpdateTracking();
    self->m_bHookChanged = true;
    if (L == self->m_engine.m_L)
        self->SetHook(L, self->WantedHook(L));
    else
        self->SetHook(L, kHookFull);
    return 0;
}

// debug.gethook(): the program's hook, its mask and its count.
int CDebugger::GetProgramHook(lua_State* L)
{
    CDebugger* self = HookTarget();
    lua_pushstring(L, kProgramHookKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    char mask[4];
    int n = 0;
    const int events = self != nullptr && self->m_pProgramHookThread.load() == L ? self->m_nProgramMask : 0;
    if (events & LUA_MASKCALL)
        mask[n++] = 'c';
    if (events & LUA_MASKRET)
        mask[n++] = 'r';
    if (events & LUA_MASKLINE)
        mask[n++] = 'l';
    mask[n] = '\0';
    lua_pushstring(L, mask);
    lua_pushnumber(L, self != nullptr ? self->m_nProgramCount : 0);
    return 3;
}

void CDebugger::CallProgramHook(lua_State* L, lua_Debug* ar)
{
    static const char* const kEventNames[] = {"call", "return", "line", "count", "tail return"};
    const int event = ar->event;
    const int bit = event == LUA_HOOKTAILRET ? LUA_MASKRET : 1 << event;
    if ((m_nProgramMask & bit) == 0 || event < 0 || event > LUA_HOOKTAILRET)
        return;
    if (event == LUA_HOOKLINE && m_bSkipProgramLine) {
        m_bSkipProgramLine = false;
        return;
    }
    lua_pushstring(L, kProgramHookKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, kEventNames[event]);
    if (ar->currentline >= 0)
        lua_pushnumber(L, ar->currentline);
    else
        lua_pushnil(L);
    lua_call(L, 2, 0);
}
