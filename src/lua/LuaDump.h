// The bytes lua_dump writes for the Lua function on top of the stack, for the readers of the
// chunk layout.
#pragma once

#include <string>

struct lua_State;

// False when the top is not a Lua function (or a C one), or the dump fails or runs out of
// memory; the stack is unchanged either way.
bool DumpLuaFunction(lua_State* L, std::string& bytes);
