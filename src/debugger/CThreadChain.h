// What the library is doing on this OS thread, as the interposed entry points of the error stop
// see it: the Lua threads resumed and not yet left (innermost last), and the protected calls made
// from C (a plug-in's lua_pcall, the standard pcall's) and not yet returned. Each OS thread has
// its own: a watch may resume a coroutine on the user-interface thread.
#pragma once

#include "lua/LuaApi.h"

class CThreadChain {
public:
    // lua_resume of L begins and ends.
    static void EnterResume(lua_State* L);
    static void LeaveResume();
    // Who resumed L: the thread below it on the chain, else `main`; null when L is not on the
    // chain (resumed deeper than it keeps).
    static lua_State* ResumerOf(lua_State* L, lua_State* main);
    // The thread running now: the innermost one resumed, else `main`; null when the chain is
    // deeper than it keeps.
    static lua_State* Running(lua_State* main);

    // A protected call on L begins and ends.
    static void EnterProtected(lua_State* L);
    static void LeaveProtected();
    // Whether a protected call on L is running: an error raised in L now is caught there (a
    // thread cannot yield across a C call, so L runs inside it).
    static bool IsProtected(lua_State* L);
};
