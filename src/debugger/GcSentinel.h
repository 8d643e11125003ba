// A garbage sentinel: a userdata nobody holds, so the next collection finalises it through the
// __gc of the given metatable, whose handler plants the next one. Used where the debugger must
// hear of every collection of a run.
#pragma once

#include "lua/LuaApi.h"

// `metatable` is the stack index of a metatable with a __gc field.
inline void PlantGcSentinel(lua_State* L, int metatable)
{
    lua_newuserdata(L, 1);
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}
