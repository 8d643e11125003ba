// The Lua 5.0 C API for C++, in one place, with the one function the IDE adds to it.
#pragma once

extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>

// Number of per-instruction line entries of the function on the top of the stack and of every
// function nested in it, depth first. With a non-null `lines`, writes them there (sized by a
// first call with null). The stack is unchanged. 0 for a chunk without line information, and
// for anything lua_dump refuses (no Lua function on top, or a closure with upvalues).
int lua_getlines(lua_State* L, int* lines);

// Re-arms the line hook at once after lua_sethook, so that the next line event is not
// swallowed. The library exports it without declaring it in its headers; weak, so a library
// without it only costs that one event.
void luaG_inithooks(lua_State* L) __attribute__((weak));
}
