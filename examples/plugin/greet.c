/* A minimal Corvel plug-in: loadlib("greet.so") registers greet(name), which writes a line to
 * the IDE's Debug output (or to standard output outside the IDE). */
#include <stdio.h>

#include <lua.h>
#include <lauxlib.h>

#include <corvel/plugin.h>

static HWND s_window;

static int greet(lua_State* L)
{
    char line[256];
    snprintf(line, sizeof line, "Hello, %s!\n", luaL_checkstring(L, 1));
    if (s_window != NULL)
        SendMessage(s_window, WM_DEBUG_OUTPUT, (uintptr_t)line, 0);
    else
        fputs(line, stdout);
    return 0;
}

void LuaRegister(lua_State* L, HWND window);

void LuaRegister(lua_State* L, HWND window)
{
    s_window = window;
    lua_register(L, "greet", greet);
}
