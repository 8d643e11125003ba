/* The standard plug-in: loadlib("stdlib.dll") gives a program Lua 5.0's base, table, string,
 * math, io, os and debug libraries. Inside the IDE, what the program writes to standard output (print,
 * io.write, io.stdout:write) goes to the Debug output, one message per write, in order. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <corvel/plugin.h>

void LuaRegister(lua_State* L, HWND window);

/* Globals of the host that the libraries must not replace. */
static const char* const kHostGlobals[] = {"_ALERT", "_ERRORMESSAGE", "loadlib"};
#define HOST_GLOBALS ((int) (sizeof kHostGlobals / sizeof kHostGlobals[0]))

/* The io library's handle type and its closed-file rule. */
#define FILE_HANDLE "FILE*"

static HWND UpvalueWindow(lua_State* L)
{
    return (HWND) lua_touserdata(L, lua_upvalueindex(1));
}

/* The string on the top of the stack, with its length: what a program writes may hold NUL
 * bytes, and every byte of it is output. */
static void SendTop(lua_State* L, HWND window)
{
    SendMessage(window, WM_DEBUG_OUTPUT, (uintptr_t) lua_tostring(L, -1), (intptr_t) lua_strlen(L, -1));
}

static FILE* ToOpenFile(lua_State* L, int index)
{
    FILE** file = (FILE**) luaL_checkudata(L, index, FILE_HANDLE);
    if (file == NULL)
        luaL_argerror(L, index, "bad file");
    if (*file == NULL)
        luaL_error(L, "attempt to use a closed file");
    return *file;
}

static int PushWriteResult(lua_State* L, int ok)
{
    if (ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s", strerror(errno));
    lua_pushnumber(L, errno);
    return 3;
}

/* Arguments first..last written to a real file, exactly as the io library does it. */
static int WriteToFile(lua_State* L, FILE* file, int first, int last)
{
    int ok = 1;
    int i;
    for (i = first; i <= last; i++) {
        if (lua_type(L, i) == LUA_TNUMBER) {
            ok = ok && fprintf(file, LUA_NUMBER_FMT, lua_tonumber(L, i)) > 0;
        } else {
            size_t length;
            const char* text = luaL_checklstring(L, i, &length);
            ok = ok && fwrite(text, 1, length, file) == length;
        }
    }
    return PushWriteResult(L, ok);
}

/* Arguments first..last formatted as the io library formats them, sent as one message. */
static int SendArguments(lua_State* L, HWND window, int first, int last)
{
    luaL_Buffer buffer;
    int i;
    luaL_buffinit(L, &buffer);
    for (i = first; i <= last; i++) {
        if (lua_type(L, i) == LUA_TNUMBER) {
            char number[64];
            snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, i));
            luaL_addstring(&buffer, number);
        } else {
            size_t length;
            const char* text = luaL_checklstring(L, i, &length);
            luaL_addlstring(&buffer, text, length);
        }
    }
    luaL_pushresult(&buffer);
    if (lua_strlen(L, -1) > 0)
        SendTop(L, window);
    lua_pop(L, 1);
    return PushWriteResult(L, 1);
}

static int WriteTo(lua_State* L, FILE* file, int first, int last)
{
    if (file == stdout)
        return SendArguments(L, UpvalueWindow(L), first, last);
    return WriteToFile(L, file, first, last);
}

/* file:write(...) */
static int FileWrite(lua_State* L)
{
    FILE* file = ToOpenFile(L, 1);
    return WriteTo(L, file, 2, lua_gettop(L));
}

/* io.write(...): to the current default output, which upvalue 2 (the library's io.output)
 * reports. */
static int IoWrite(lua_State* L)
{
    int count = lua_gettop(L);
    FILE* file;
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_call(L, 0, 1);
    file = ToOpenFile(L, count + 1);
    return WriteTo(L, file, 1, count);
}

/* print(...): tostring of each argument, tabs between, a line feed at the end. */
static int Print(lua_State* L)
{
    int count = lua_gettop(L);
    int i;
    luaL_Buffer buffer;
    lua_pushstring(L, "tostring");
    lua_gettable(L, LUA_GLOBALSINDEX);
    luaL_buffinit(L, &buffer);
    for (i = 1; i <= count; i++) {
        if (i > 1)
            luaL_putchar(&buffer, '\t');
        lua_pushvalue(L, count + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_tostring(L, -1) == NULL)
            return luaL_error(L, "`tostring' must return a string to `print'");
        luaL_addvalue(&buffer);
    }
    luaL_putchar(&buffer, '\n');
    luaL_pushresult(&buffer);
    SendTop(L, UpvalueWindow(L));
    return 0;
}

/* table[name] = function with the window (and `extra`, when not 0) as upvalues. */
static void SetFunction(lua_State* L, int table, const char* name, lua_CFunction function, HWND window,
                        int extra)
{
    int upvalues = 1;
    lua_pushstring(L, name);
    lua_pushlightuserdata(L, window);
    if (extra != 0) {
        lua_pushvalue(L, extra);
        upvalues = 2;
    }
    lua_pushcclosure(L, function, upvalues);
    lua_settable(L, table);
}

/* file:close() and io.close(file), upvalue 1 the host's input stream and 2 the library's own
 * close: that stream stays open, as the library keeps the standard files it opened itself. */
static int CloseUnlessInput(lua_State* L)
{
    FILE** file = lua_isnone(L, 1) ? NULL : (FILE**) luaL_checkudata(L, 1, FILE_HANDLE);
    int count = lua_gettop(L);
    if (file != NULL && *file != NULL && *file == (FILE*) lua_touserdata(L, lua_upvalueindex(1)))
        return PushWriteResult(L, 0);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    return lua_gettop(L);
}

static void KeepInputOpen(lua_State* L, int table, FILE* input)
{
    lua_pushstring(L, "close");
    lua_pushlightuserdata(L, input);
    lua_pushstring(L, "close");
    lua_rawget(L, table);
    lua_pushcclosure(L, CloseUnlessInput, 2);
    lua_rawset(L, table);
}

/* Inside the IDE a read of the program's standard input waits with the debugger, so that Break
 * pauses a program waiting for input and Stop ends the wait: the host offers a stream of its
 * own over the same descriptor ("corvel.stdin"), which io.stdin, the default input, becomes. */
static void ShareStandardInput(lua_State* L)
{
    int top = lua_gettop(L);
    FILE** file;
    FILE* input;
    lua_pushstring(L, "io");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "corvel.stdin");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, top + 1) || !lua_iscfunction(L, top + 2)) {
        lua_settop(L, top);
        return;
    }
    lua_pushstring(L, "stdin");
    lua_gettable(L, top + 1);
    file = (FILE**) luaL_checkudata(L, top + 3, FILE_HANDLE);
    if (file == NULL || *file != stdin) {
        lua_settop(L, top);
        return;
    }
    /* The host puts its stream into the handle itself, so that a run stopped as the call
     * returns leaves it to the library, which closes it with the state. */
    lua_pushvalue(L, top + 2);
    lua_pushvalue(L, top + 3);
    lua_call(L, 1, 1);
    input = (FILE*) lua_touserdata(L, -1);
    if (input != NULL) {
        *file = input;
        KeepInputOpen(L, top + 1, input);
        luaL_getmetatable(L, FILE_HANDLE);
        KeepInputOpen(L, lua_gettop(L), input);
    }
    lua_settop(L, top);
}

/* Inside the IDE the program shares the IDE's process: os.exit would end the IDE with all its
 * unsaved work. The host's exit ends the run instead; a host that offers none gets an error,
 * which the traceback places. */
static int ExitInsideIde(lua_State* L)
{
    /* The number as Lua writes it: any cast of a number beyond int would be undefined. */
    if (lua_isnoneornil(L, 1))
        return luaL_error(L, "os.exit(0) called: the program ends here");
    luaL_checknumber(L, 1);
    return luaL_error(L, "os.exit(%s) called: the program ends here", lua_tostring(L, 1));
}

static void ReplaceExit(lua_State* L)
{
    int top = lua_gettop(L);
    lua_pushstring(L, "os");
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "exit");
        lua_pushstring(L, "corvel.exit");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, ExitInsideIde);
        }
        lua_settable(L, top + 1);
    }
    lua_settop(L, top);
}

/* Lua gives a new thread no hook, so inside the IDE a coroutine would run unseen by the
 * debugger: no breakpoint or step would reach into it. A new thread gets its creator's hook,
 * on calls, returns and lines: the creator may be counting instructions only for a while, and
 * the debugger switches back only the thread it sees counting. */
static void HookThread(lua_State* L, lua_State* thread)
{
    lua_Hook hook = lua_gethook(L);
    if (hook == NULL)
        return;
    lua_sethook(thread, hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    /* The first traced instruction after lua_sethook only arms the hook, which would swallow the
     * coroutine's first line: an empty chunk run in the new thread takes that instruction. */
    if (luaL_loadbuffer(thread, "", 0, "=") == 0)
        lua_call(thread, 0, 0);
    else
        lua_pop(thread, 1);
}

static int CreateCoroutine(lua_State* L)
{
    lua_State* thread = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    HookThread(L, thread);
    lua_pushvalue(L, 1);
    lua_xmove(L, thread, 1);
    return 1;
}

/* The body of a wrapped coroutine: the library's resume, with its error raised as it is. */
static int ResumeWrapped(lua_State* L)
{
    int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, arguments + 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        lua_settop(L, 2);
        lua_error(L);
    }
    return lua_gettop(L) - 1;
}

static int WrapCoroutine(lua_State* L)
{
    CreateCoroutine(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, ResumeWrapped, 2);
    return 1;
}

static void HookCoroutines(lua_State* L)
{
    int top = lua_gettop(L);
    int coroutine = top + 1;
    lua_pushstring(L, "coroutine");
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, coroutine)) {
        lua_pushstring(L, "create");
        lua_pushcfunction(L, CreateCoroutine);
        lua_settable(L, coroutine);
        lua_pushstring(L, "wrap");
        lua_pushstring(L, "resume");
        lua_gettable(L, coroutine);
        lua_pushcclosure(L, WrapCoroutine, 1);
        lua_settable(L, coroutine);
    }
    lua_settop(L, top);
}

static void RedirectStandardOutput(lua_State* L, HWND window)
{
    int top = lua_gettop(L);
    int io;
    SetFunction(L, LUA_GLOBALSINDEX, "print", Print, window, 0);
    lua_pushstring(L, "io");
    lua_gettable(L, LUA_GLOBALSINDEX);
    io = top + 1;
    lua_pushstring(L, "output");
    lua_gettable(L, io);
    SetFunction(L, io, "write", IoWrite, window, top + 2);
    luaL_getmetatable(L, FILE_HANDLE);
    SetFunction(L, top + 3, "write", FileWrite, window, 0);
    lua_settop(L, top);
}

static void OpenLibraries(lua_State* L)
{
    static const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math,
                                            luaopen_io,   /* luaopen_io opens os as well */
                                            luaopen_debug};
    int top = lua_gettop(L);
    size_t i;
    for (i = 0; i < sizeof openers / sizeof openers[0]; i++) {
        openers[i](L);
        lua_settop(L, top);
    }
}

/* Programs written for the stand-alone interpreter read their command-line arguments from
 * `arg`; a program run from the IDE has none, and arg[0] is the program's path, which the host
 * leaves in the registry under "corvel.program". */
static void DefineArguments(lua_State* L)
{
    lua_pushstring(L, "arg");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
        lua_pushstring(L, "arg");
        lua_newtable(L);
        lua_pushstring(L, "n");
        lua_pushnumber(L, 0);
        lua_rawset(L, -3);
        lua_pushstring(L, "corvel.program");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            lua_pushnumber(L, 0);
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_pop(L, 1);
}

/* Inside the IDE the debugger's hook is installed on every thread of the program: the stock
 * debug.sethook would replace it (no breakpoint, step or Break would work any more). The host
 * leaves functions in the registry that keep the program's hook beside its own and call it
 * with the events the program asked for; debug.sethook and debug.gethook become those. */
static void ShareTheHook(lua_State* L)
{
    static const char* const names[][2] = {{"sethook", "corvel.sethook"}, {"gethook", "corvel.gethook"}};
    int top = lua_gettop(L);
    int i;
    lua_pushstring(L, "debug");
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, top + 1)) {
        for (i = 0; i < 2; i++) {
            lua_pushstring(L, names[i][1]);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_iscfunction(L, -1)) {
                lua_pushstring(L, names[i][0]);
                lua_insert(L, -2);
                lua_settable(L, top + 1);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, top);
}

void LuaRegister(lua_State* L, HWND window)
{
    int top = lua_gettop(L);
    int i;
    for (i = 0; i < HOST_GLOBALS; i++) {
        lua_pushstring(L, kHostGlobals[i]);
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    OpenLibraries(L);
    for (i = 0; i < HOST_GLOBALS; i++) {
        lua_pushstring(L, kHostGlobals[i]);
        lua_pushvalue(L, top + 1 + i);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, top);
    DefineArguments(L);
    /* Outside the IDE the libraries' own output functions already write to stdout. */
    if (window != NULL) {
        RedirectStandardOutput(L, window);
        ReplaceExit(L);
        ShareStandardInput(L);
        HookCoroutines(L);
        ShareTheHook(L);
    }
}
