// Questions about a Lua thread's stack that the stop decisions ask.
#pragma once

#include "lua/LuaApi.h"

namespace StackLevels {

// Levels lua_getstack finds (lost tail calls count as levels).
int Count(lua_State* L);
// The first level at or above `level` that runs a file's code, with its source and line in `ar`;
// -1 when there is none.
int FirstFileLevel(lua_State* L, int level, lua_Debug& ar);

} // namespace StackLevels
