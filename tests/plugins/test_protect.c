/* A test plug-in that catches errors itself, as plug-ins that call back into Lua do:
 * protect(f, ...) calls f under lua_pcall and returns true and f's results, or false and the
 * error; cprotect(f) calls f from a C function run by lua_cpcall and returns true, or false and
 * the error. */
#include <lauxlib.h>
#include <lua.h>

#include <corvel/plugin.h>

void LuaRegister(lua_State* L, HWND window);

static int Protect(lua_State* L)
{
    int arguments = lua_gettop(L) - 1;
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_pcall(L, arguments, LUA_MULTRET, 0) != 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    return lua_gettop(L);
}

/* The body run by lua_cpcall: the function protect's caller stored in the registry. */
static int CallStored(lua_State* L)
{
    lua_pushstring(L, "test_protect.function");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_call(L, 0, 0);
    return 0;
}

static int CProtect(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushstring(L, "test_protect.function");
    lua_pushvalue(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (lua_cpcall(L, CallStored, NULL) != 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

void LuaRegister(lua_State* L, HWND window)
{
    (void) window;
    lua_register(L, "protect", Protect);
    lua_register(L, "cprotect", CProtect);
}
