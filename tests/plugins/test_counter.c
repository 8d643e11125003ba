/* A test plug-in that counts its LuaRegister calls in this module instance and shows the
 * count, the window it was given and a greeting sent through that window to the program. */
#include <lua.h>

#include <corvel/plugin.h>

static int registerCalls = 0;

void LuaRegister(lua_State* L, HWND window);

void LuaRegister(lua_State* L, HWND window)
{
    ++registerCalls;
    lua_pushstring(L, "registerCount");
    lua_pushnumber(L, registerCalls);
    lua_settable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "registerWindow");
    lua_pushlightuserdata(L, window);
    lua_settable(L, LUA_GLOBALSINDEX);
    SendMessage(window, WM_DEBUG_OUTPUT, (uintptr_t) "counter registered\n", 0);
}
