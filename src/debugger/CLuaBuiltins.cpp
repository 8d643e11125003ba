// _ALERT, _ERRORMESSAGE and loadlib. These are Lua C functions: a Lua error leaves them by
// longjmp, so no C++ object with a destructor may be live where one can be raised.
#include "debugger/CLuaBuiltins.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/DebugTexts.h"

namespace {

std::atomic<ILuaBuiltinHost*> s_host{nullptr};

// Set in the registry by the first call of loadlib.
const char kLoadlibCalled[] = "corvel.loadlib";

const char* const kStdlibTables[] = {"io", "string", "table", "math", "os", "debug", "coroutine"};

// The error Lua 5.0 raises for `io.write` and the like before the standard plug-in is loaded,
// in a program that never tried to load it.
bool WantsStdlibHint(lua_State* L, const char* message, size_t length)
{
    lua_pushstring(L, kLoadlibCalled);
    lua_gettable(L, LUA_REGISTRYINDEX);
    const bool called = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (called)
        return false;
    const char suffix[] = "' (a nil value)";
    for (const char* table : kStdlibTables) {
        char expected[64];
        const int n = std::snprintf(expected, sizeof expected, "attempt to index global `%s%s", table, suffix);
        const size_t size = static_cast<size_t>(n);
        if (length >= size && std::memcmp(message + length - size, expected, size) == 0)
            return true;
    }
    return false;
}

// Levels before the elision, and levels kept after it.
const int kLevelsFirst = 12;
const int kLevelsLast = 10;

ILuaBuiltinHost* Host(lua_State* L)
{
    ILuaBuiltinHost* host = s_host.load();
    if (host == nullptr)
        luaL_error(L, "no host for the built-in functions");
    return host;
}

void RegisterFunction(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushstring(L, name);
    lua_pushcclosure(L, function, 0);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void PushNumber(lua_State* L, const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    lua_pushstring(L, text);
}

// One traceback line, as pieces on the stack.
void PushLevel(lua_State* L, lua_State* S, int level, lua_Debug& ar)
{
    lua_getinfo(S, "Snl", &ar);
    PushNumber(L, "%4d-  ", level);
    lua_pushstring(L, ar.short_src);
    lua_pushstring(L, ":");
    if (ar.currentline > 0)
        PushNumber(L, "%d:", ar.currentline);
    char namewhat = ar.namewhat != nullptr ? ar.namewhat[0] : '\0';
    if (namewhat != '\0' && std::strchr("glfm", namewhat) != nullptr) {
        lua_pushstring(L, " in function `");
        lua_pushstring(L, ar.name != nullptr ? ar.name : "?");
        lua_pushstring(L, "'");
    } else if (ar.what[0] == 'm') {
        lua_pushstring(L, " in main chunk");
    } else if (ar.what[0] == 'C') {
        lua_pushstring(L, ar.short_src);
    } else {
        lua_pushstring(L, " in function <");
        lua_pushstring(L, ar.short_src);
        PushNumber(L, ":%d>", ar.linedefined);
    }
    lua_pushstring(L, "\n");
}

// The number of the last level on the stack.
int LastLevel(lua_State* L, int from)
{
    lua_Debug ar;
    while (lua_getstack(L, from + 1, &ar))
        ++from;
    return from;
}

// Loads the module; on failure returns null with the loader's text in a malloc'd copy, so that
// no C++ string is alive when the caller raises the Lua error.
DynamicLibrary::Module LoadModule(const char* path, char** error)
{
    std::string text;
    DynamicLibrary::Module module = DynamicLibrary::Load(path, text);
    if (module == nullptr) {
        *error = static_cast<char*>(std::malloc(text.size() + 1));
        if (*error != nullptr)
            std::memcpy(*error, text.c_str(), text.size() + 1);
    }
    return module;
}

void RaiseLoadError(lua_State* L, char* error)
{
    if (error == nullptr) {
        luaL_argerror(L, 1, "out of memory");
        return;
    }
    lua_pushstring(L, error);
    std::free(error);
    luaL_argerror(L, 1, lua_tostring(L, -1));
}

// The message at `first` and the stack traceback of `S` from `level` on (and the loadlib hint
// when it applies), written as one text (every byte of the message, NUL bytes included) and a
// line break. The pieces are gathered on L, which may be another thread than S.
void WriteTraceback(lua_State* L, lua_State* S, ILuaBuiltinHost* host, int first, int level)
{
    const bool hint = WantsStdlibHint(L, lua_tostring(L, first), lua_strlen(L, first));
    lua_pushstring(L, "\n");
    lua_pushstring(L, "stack traceback:\n");
    lua_Debug ar;
    const int start = level;
    for (; lua_getstack(S, level, &ar); ++level) {
        if (level - start + 1 == kLevelsFirst && lua_getstack(S, start + kLevelsFirst + kLevelsLast, &ar)) {
            lua_pushstring(L, "       ...\n");
            level = LastLevel(S, start + kLevelsFirst + kLevelsLast) - kLevelsLast + 1;
            lua_getstack(S, level, &ar);
        }
        PushLevel(L, S, level - start + 1, ar);
        lua_concat(L, lua_gettop(L) - first + 1);
    }
    if (hint)
        lua_pushstring(L, DebugTexts::kStdlibHint);
    lua_concat(L, lua_gettop(L) - first + 1);
    host->WriteError(lua_tostring(L, -1), lua_strlen(L, -1));
    host->WriteError("\n", 1);
}

} // namespace

namespace CLuaBuiltins {

void SetHost(ILuaBuiltinHost* host)
{
    s_host.store(host);
}

void Register(lua_State* L)
{
    RegisterFunction(L, "_ALERT", Alert);
    RegisterFunction(L, "_ERRORMESSAGE", ErrorMessage);
    RegisterFunction(L, "loadlib", LoadLib);
}

int Alert(lua_State* L)
{
    // The last argument is the text; with none, the complaint is about argument 1.
    int top = lua_gettop(L);
    size_t length = 0;
    const char* text = luaL_checklstring(L, top > 0 ? top : 1, &length);
    ILuaBuiltinHost* host = Host(L);
    host->WriteOutput(text, length);
    host->WriteOutput("\n", 1);
    return 0;
}

int ErrorMessage(lua_State* L)
{
    ILuaBuiltinHost* host = Host(L);
    if (!lua_isstring(L, 1)) {
        // Said as the stock interpreter says it, rather than ending the run without a word; the
        // arguments go back unchanged, the error value with them.
        const int arguments = lua_gettop(L);
        lua_pushstring(L, DebugTexts::kErrorNotString);
        WriteTraceback(L, L, host, arguments + 1, 1);
        lua_settop(L, arguments);
        return arguments;
    }
    lua_settop(L, 1);
    WriteTraceback(L, L, host, 1, 1);
    return 0;
}

int LoadLib(lua_State* L)
{
    lua_pushstring(L, kLoadlibCalled);
    lua_pushboolean(L, 1);
    lua_settable(L, LUA_REGISTRYINDEX);
    const char* path = luaL_checkstring(L, 1);
    ILuaBuiltinHost* host = Host(L);
    char* error = nullptr;
    DynamicLibrary::Module module = LoadModule(path, &error);
    if (module == nullptr) {
        RaiseLoadError(L, error);
        return 0;
    }
    // The module is freed before each error is raised: nothing after the raise runs.
    LuaRegisterFunction registerFunction =
        reinterpret_cast<LuaRegisterFunction>(DynamicLibrary::Symbol(module, "LuaRegister"));
    if (registerFunction == nullptr) {
        DynamicLibrary::Free(module);
        return luaL_argerror(L, 1, "Dll has no LuaRegister entry");
    }
    if (!host->CanRecordModule()) {
        DynamicLibrary::Free(module);
        return luaL_argerror(L, 1, "too many plug-ins");
    }
    registerFunction(L, host->GetWindow());
    host->RecordModule(module);
    lua_pushboolean(L, 1);
    return 1;
}

void WriteTracebackOf(lua_State* L, lua_State* stack, int level)
{
    ILuaBuiltinHost* host = Host(L);
    const int first = lua_gettop(L);
    if (!lua_isstring(L, first)) {
        lua_pushstring(L, DebugTexts::kErrorNotString);
        WriteTraceback(L, stack, host, first + 1, level);
    } else {
        lua_pushvalue(L, first);
        WriteTraceback(L, stack, host, first + 1, level);
    }
    lua_settop(L, first);
}

} // namespace CLuaBuiltins
