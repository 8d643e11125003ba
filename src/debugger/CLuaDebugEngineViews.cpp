// Inspection of a paused program: call stack rows, the locals of the selected level, watch
// evaluation with the locals exposed as globals, and value tips. Every text is cut to its
// buffer; every operation leaves the Lua stack as it found it.
#include "debugger/CLuaDebugEngine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/CDebugger.h"
#include "debugger/CTableFields.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"

namespace {

// An evaluation runs on the user-interface thread: one that never ends would hang the IDE, so
// it gets about a second of work.
constexpr auto kEvaluationBudget = std::chrono::seconds(1);
constexpr int kBudgetCount = 1000;

std::atomic<bool> s_bEvaluating{false};
std::chrono::steady_clock::time_point s_evaluationDeadline;
unsigned s_nBudgetEvents = 0;

bool BudgetSpent()
{
    if (theDebugger != nullptr && theDebugger->GetMode() == DM_STOP)
        return true;
    return std::chrono::steady_clock::now() >= s_evaluationDeadline;
}

// The hook of an evaluation's thread, and of every coroutine made during it (which inherit
// their creator's hook). Outside an evaluation such a coroutine is the debugger's like any other.
void BudgetHook(lua_State* L, lua_Debug* ar)
{
    if (!s_bEvaluating.load(std::memory_order_relaxed)) {
        CLuaDebugEngine::DebugHook(L, ar);
        return;
    }
    if (ar->event != LUA_HOOKCOUNT && (++s_nBudgetEvents & 255) != 0)
        return;
    if (!BudgetSpent())
        return;
    // From now on every instruction raises, so a pcall in a loop cannot keep the evaluation
    // alive: the first instruction outside the innermost pcall ends it.
    if (lua_gethookmask(L) == LUA_MASKCOUNT && lua_gethookcount(L) != 1)
        lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, DebugTexts::kEvaluationTooLong);
    lua_error(L);
}

// Copies as much of `text` as fits, always terminated.
void CopyText(char* out, std::size_t size, const char* text)
{
    if (size == 0)
        return;
    std::snprintf(out, size, "%s", text ? text : "");
}

// Number: "%f"; string: its first 63 characters; anything else: empty.
void ValueText(lua_State* L, int index, char (&out)[CLuaDebugEngine::kValueTextSize])
{
    out[0] = '\0';
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        std::snprintf(out, sizeof out, "%f", static_cast<double>(lua_tonumber(L, index)));
        break;
    case LUA_TSTRING:
        std::snprintf(out, sizeof out, "%.63s", lua_tostring(L, index));
        break;
    default:
        break;
    }
}

// "name,namewhat,what,short_src"; a missing name keeps its comma.
void RowText(const lua_Debug& ar, char (&out)[CLuaDebugEngine::kRowTextSize])
{
    std::snprintf(out, sizeof out, "%s,%s,%s,%s", ar.name ? ar.name : "", ar.namewhat ? ar.namewhat : "",
                  ar.what ? ar.what : "", ar.short_src);
}

// A run error: the message after its first ": " (dropping chunk name and line), or all of it.
void RunErrorText(lua_State* L, char* out, std::size_t size)
{
    if (!lua_isstring(L, -1)) {
        CopyText(out, size, DebugTexts::kErrorNotString);
        return;
    }
    const char* message = lua_tostring(L, -1);
    const char* rest = std::strstr(message, ": ");
    CopyText(out, size, rest ? rest + 2 : message);
}

bool KeyEquals(lua_State* L, int index, const char* name)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    std::size_t length = lua_strlen(L, index);
    return length == std::strlen(name) && std::memcmp(lua_tostring(L, index), name, length) == 0;
}

} // namespace

int CLuaDebugEngine::SelectedLevel()
{
    int row = static_cast<int>(Notify(WM_DEBUG_GET_LEVEL));
    if (row < 0)
        row = m_nFallbackRow;
    if (row < 0 || row >= static_cast<int>(m_arrRowLevels.size()))
        return -1;
    return m_arrRowLevels[row];
}

void CLuaDebugEngine::ListCallStack(lua_State* L)
{
    Notify(WM_DEBUG_CLEAR_CALLSTACK);
    m_arrRowLevels.clear();
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "lnuS", &ar);
        if (ar.source == nullptr || ar.source[0] != '@')
            continue;
        char text[kRowTextSize];
        RowText(ar, text);
        CallStackEntry entry{text, ar.source + 1, ar.currentline};
        m_arrRowLevels.push_back(level);
        Notify(WM_DEBUG_ADD_CALLSTACK, reinterpret_cast<uintptr_t>(&entry));
    }
}

void CLuaDebugEngine::ListLocals()
{
    Notify(WM_DEBUG_CLEAR_LOCALS);
    int level = SelectedLevel();
    lua_State* L = InspectState();
    lua_Debug ar;
    if (L == nullptr || level < 0 || !lua_getstack(L, level, &ar))
        return;
    lua_checkstack(L, 2);
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (name == nullptr)
            break;
        char value[kValueTextSize];
        ValueText(L, -1, value);
        LocalVariableEntry entry{name, lua_typename(L, lua_type(L, -1)), value};
        Notify(WM_DEBUG_ADD_LOCAL, reinterpret_cast<uintptr_t>(&entry));
        lua_pop(L, 1);
    }
}

void CLuaDebugEngine::FormatValue(char* out, std::size_t size, int index)
{
    lua_State* L = InspectState();
    if (L == nullptr) {
        CopyText(out, size, "");
        return;
    }
    char value[kValueTextSize];
    ValueText(L, index, value);
    if (size > 0)
        std::snprintf(out, size, "%s : %.64s", lua_typename(L, lua_type(L, index)), value);
}

// Leaves the saved-globals table on the stack. It maps each exposed name to the global's value
// from before; a name that had no global value maps to the table itself, since a table cannot
// hold nil. The level's upvalues are exposed first, so that its locals hide them, as they do in
// the function's own code.
void CLuaDebugEngine::ExposeLocals()
{
    lua_State* L = InspectState();
    if (L == nullptr)
        return;
    lua_checkstack(L, 8);
    lua_newtable(L);
    int saved = lua_gettop(L);
    int level = SelectedLevel();
    lua_Debug ar;
    if (level < 0 || !lua_getstack(L, level, &ar))
        return;
    // Sets global `name` to the value on top, which it pops.
    auto expose = [&](const char* name) {
        lua_pushstring(L, name);
        lua_rawget(L, saved);
        bool remembered = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!remembered) {
            lua_pushstring(L, name);
            lua_pushstring(L, name);
            lua_rawget(L, LUA_GLOBALSINDEX);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_pushvalue(L, saved);
            }
            lua_rawset(L, saved);
        }
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_pop(L, 1);
    };
    lua_getinfo(L, "f", &ar);
    const int function = lua_gettop(L);
    for (int n = 1; lua_isfunction(L, function); ++n) {
        const char* name = lua_getupvalue(L, function, n);
        if (name == nullptr)
            break;
        if (*name == '\0')
            lua_pop(L, 1);
        else
            expose(name);
    }
    lua_settop(L, saved);
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (name == nullptr)
            break;
        expose(name);
    }
}

// Expects the saved-globals table of ExposeLocals on top, and pops it.
void CLuaDebugEngine::RestoreGlobals()
{
    lua_State* L = InspectState();
    if (L == nullptr)
        return;
    lua_checkstack(L, 4);
    int saved = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, saved) != 0) {
        lua_pushvalue(L, -2);
        if (lua_rawequal(L, -2, saved))
            lua_pushnil(L);
        else
            lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

std::string CLuaDebugEngine::ValueTextOf(lua_State* L, int index)
{
    char value[kValueTextSize];
    ValueText(L, index, value);
    return value;
}

// The chunk runs in a thread of its own: the stopped thread is inside the debug hook, where Lua
// calls no hook, while the new thread can count the evaluation's work. Globals are shared, so
// the exposed locals are seen; the stopped thread's stack only holds the new thread meanwhile.
int CLuaDebugEngine::EvaluateValue(const char* chunk, char* error, std::size_t size)
{
    lua_State* L = InspectState();
    if (L == nullptr) {
        CopyText(error, size, "");
        return 0;
    }
    lua_checkstack(L, 4);
    lua_pushnil(L);   // the place of the result, below the saved globals
    const int result = lua_gettop(L);
    ExposeLocals();
    int top = lua_gettop(L);
    lua_checkstack(L, 4);
    lua_State* E = lua_newthread(L);
    lua_sethook(E, BudgetHook, LUA_MASKCOUNT, kBudgetCount);
    s_evaluationDeadline = std::chrono::steady_clock::now() + kEvaluationBudget;
    s_nBudgetEvents = 0;
    s_bEvaluating.store(true);
    int ok = 0;
    if (luaL_loadbuffer(E, chunk, std::strlen(chunk), chunk) != 0) {
        lua_xmove(E, L, 1);
        CopyText(error, size, lua_isstring(L, -1) ? lua_tostring(L, -1) : DebugTexts::kErrorNotString);
    } else if (lua_pcall(E, 0, LUA_MULTRET, 0) != 0) {
        lua_xmove(E, L, 1);
        RunErrorText(L, error, size);
    } else {
        // An expression list that returned nothing gives nil; the last value counts.
        if (lua_gettop(E) == 0)
            lua_pushnil(E);
        lua_xmove(E, L, 1);
        lua_replace(L, result);
        ok = 1;
    }
    s_bEvaluating.store(false);
    lua_settop(L, top);
    RestoreGlobals();
    if (!ok)
        lua_settop(L, result - 1);
    return ok;
}

int CLuaDebugEngine::Evaluate(const char* chunk, char* out, std::size_t size)
{
    if (!EvaluateValue(chunk, out, size))
        return 0;
    FormatValue(out, size, -1);
    lua_pop(InspectState(), 1);
    return 1;
}

int CLuaDebugEngine::DescribeName(const char* name, char* out, std::size_t size)
{
    lua_State* L = InspectState();
    if (L == nullptr || name == nullptr)
        return 0;
    lua_checkstack(L, 4);
    // The typed value; a table that has fields adds the first of them.
    auto tip = [&]() {
        char typed[kValueTextSize + 16];
        FormatValue(typed, sizeof typed, -1);
        const std::string fields = CTableFields::Summary(L, -1);
        return std::string(typed) + (fields == "{}" ? std::string() : fields);
    };
    int level = SelectedLevel();
    lua_Debug ar;
    if (level >= 0 && lua_getstack(L, level, &ar)) {
        for (int i = 1;; ++i) {
            const char* local = lua_getlocal(L, &ar, i);
            if (local == nullptr)
                break;
            if (std::strcmp(local, name) == 0) {
                const std::string value = tip();
                lua_pop(L, 1);
                if (size > 0)
                    std::snprintf(out, size, "local %s : %s ", name, value.c_str());
                return 1;
            }
            lua_pop(L, 1);
        }
    }
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (KeyEquals(L, -2, name)) {
            const std::string value = tip();
            lua_pop(L, 2);
            if (size > 0)
                std::snprintf(out, size, "global %s : %s ", name, value.c_str());
            return 1;
        }
        lua_pop(L, 1);
    }
    return 0;
}
