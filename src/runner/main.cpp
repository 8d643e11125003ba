// The stand-alone interpreter that the Execute command starts: runs one chunk file in a fresh
// state that has only the three built-ins, and exits with 0, or 1 after a load or run error.
// With --check it only loads the chunk: Lua 5.0's loader crashes on some damaged chunks, so
// the IDE has a chunk loaded here, in a child, before it loads it in its own process.
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/CLuaBuiltins.h"
#include "debugger/DebugTexts.h"
#include "runner/CRunnerHost.h"

static bool LoadChunk(lua_State* L, const char* path, CRunnerHost& host)
{
    if (luaL_loadfile(L, path) == 0)
        return true;
    if (lua_isstring(L, -1))
        host.WriteError(lua_tostring(L, -1), lua_strlen(L, -1));
    else
        host.WriteError(DebugTexts::kErrorNotString, std::strlen(DebugTexts::kErrorNotString));
    host.WriteError("\n", 1);
    return false;
}

// The chunk on the top of the stack, under a protected call with _ERRORMESSAGE as error
// function (which has already reported any error, except running out of memory: Lua calls no
// handler for that, so its message is written here, as the stock interpreter writes it).
static bool RunChunk(lua_State* L)
{
    int chunk = lua_gettop(L);
    lua_pushstring(L, "_ERRORMESSAGE");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_insert(L, chunk);
    const int status = lua_pcall(L, 0, LUA_MULTRET, chunk);
    if (status == LUA_ERRMEM)
        std::fputs("not enough memory\n", stderr);
    return status == 0;
}

static int Check(const char* path)
{
    lua_State* L = lua_open();
    if (L == nullptr)
        return 1;
    CRunnerHost host;
    const bool ok = LoadChunk(L, path, host);
    lua_close(L);
    return ok ? 0 : 1;
}

// `arg` as the stock interpreter defines it, with the program's path as arg[0]; the standard
// plug-in finds the path in the registry when it defines `arg` itself.
static void DefineProgramPath(lua_State* L, const char* path)
{
    lua_pushstring(L, "corvel.program");
    lua_pushstring(L, path);
    lua_settable(L, LUA_REGISTRYINDEX);
}

static int Run(const char* path)
{
    CRunnerHost host;
    CLuaBuiltins::SetHost(&host);
    lua_State* L = lua_open();
    if (L == nullptr) {
        std::fputs("not enough memory\n", stderr);
        return 1;
    }
    CLuaBuiltins::Register(L);
    DefineProgramPath(L, path);
    bool ok = LoadChunk(L, path, host) && RunChunk(L);
    lua_close(L);
    host.FreeModules();
    CLuaBuiltins::SetHost(nullptr);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check")
        return Check(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CHUNK\n", argc > 0 ? argv[0] : "lua");
        return 1;
    }
    return Run(argv[1]);
}
