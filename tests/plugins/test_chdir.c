/* A test plug-in that moves the process, as any plug-in may: chdir(path) changes the working
 * directory of the whole process (true when it did) and cwd() returns it. */
#include <limits.h>
#include <unistd.h>

#include <lauxlib.h>
#include <lua.h>

#include <corvel/plugin.h>

void LuaRegister(lua_State* L, HWND window);

static int ChangeDirectory(lua_State* L)
{
    lua_pushboolean(L, chdir(luaL_checkstring(L, 1)) == 0);
    return 1;
}

static int CurrentDirectory(lua_State* L)
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == NULL)
        lua_pushnil(L);
    else
        lua_pushstring(L, buffer);
    return 1;
}

void LuaRegister(lua_State* L, HWND window)
{
    (void) window;
    lua_register(L, "chdir", ChangeDirectory);
    lua_register(L, "cwd", CurrentDirectory);
}
