// The check of the frame layout against the API.
#include "debugger/LuaFrame.h"

extern "C" {
// The library's table look-up (ltable.c), exported though undeclared in its headers.
const void* luaH_get(void* table, const void* key);
}

namespace LuaFrame {

// Proves that values read directly from the interpreter's memory agree with what the public API
// reports for the same running function. Check is meant for a line hook and tests the state, the
// call record and the code position before it compares locals, upvalues, environment and a table
// field. The verdict is shared by all threads: 0 while undecided, 1 after enough matching checks,
// -1 after a mismatch. Once it is decided, Check returns at once.
std::atomic<int> g_nState{0};

namespace {

constexpr size_t kStateTop = 16;
constexpr size_t kChecksToTrust = 4;
std::atomic<unsigned> g_nChecked{0};

const Value* Top(lua_State* L)
{
    // The state's top points at the first free slot, so the last pushed value lies one below it.
    return At<const Value*>(L, kStateTop) - 1;
}

// The value on the top of L's stack is the one `value` holds.
bool SameAsTop(lua_State* L, const Value& value)
{
    const int type = lua_type(L, -1);
    if (value.tt != type)
        return false;
    switch (type) {
    case LUA_TNIL:
        return true;
    case LUA_TBOOLEAN:
        return (value.b != 0) == (lua_toboolean(L, -1) != 0);
    case LUA_TNUMBER:
        // NaN is unequal even to itself, so a NaN in `value` is accepted on its type alone.
        return value.n == lua_tonumber(L, -1) || value.n != value.n;
    case LUA_TSTRING:
        // Compares the address of the text, not its bytes, which also proves the offset from the
        // string object to its characters. The type is already known to be string, so lua_tostring
        // converts nothing in place.
        return lua_tostring(L, -1) == static_cast<const char*>(value.gc) + kStringText &&
               lua_strlen(L, -1) == At<size_t>(value.gc, 16);
    default:
        return lua_topointer(L, -1) == value.p;
    }
}

bool FrameMatches(lua_State* L, lua_Debug* ar, const Frame& frame, int function)
{
    if (ar->source != At<const char*>(frame.proto, kProtoSource) + kStringText ||
        lua_topointer(L, function) != frame.closure)
        return false;
    // Locals: local n is register n - 1.
    for (int n = 1; lua_getlocal(L, ar, n) != nullptr; ++n) {
        // The result is kept before the pop, so the stack is level again whether the loop goes on
        // or returns.
        const bool same = SameAsTop(L, frame.base[n - 1]);
        lua_pop(L, 1);
        if (!same)
            return false;
    }
    for (int n = 1; lua_getupvalue(L, function, n) != nullptr; ++n) {
        const bool same = SameAsTop(L, *Upvalue(frame.closure, n - 1));
        lua_pop(L, 1);
        if (!same)
            return false;
    }
    lua_getfenv(L, function);
    const int env = lua_gettop(L);
    if (!lua_istable(L, env) || !SameAsTop(L, *Environment(frame.closure)))
        return false;
    const void* global = At<const void*>(L, kStateGlobal);
    const Value registry = At<Value>(global, kGlobalRegistry);
    if (registry.tt != LUA_TTABLE || registry.gc != lua_topointer(L, LUA_REGISTRYINDEX))
        return false;
    const void* metatable = lua_getmetatable(L, env) ? lua_topointer(L, -1) : NoMetatable(L);
    if (At<const void*>(Environment(frame.closure)->gc, kTableMetatable) != metatable)
        return false;
    // lua_getmetatable pushes nothing when there is no metatable, so setting the top to `env`
    // suits both cases.
    lua_settop(L, env);
    // A raw field read both ways.
    lua_pushstring(L, "_ALERT");
    // The key is copied because lua_rawget overwrites its stack slot with the result.
    const Value key = *Top(L);
    lua_rawget(L, env);
    return SameAsTop(L, *RawField(Environment(frame.closure)->gc, key));
}

bool LayoutMatches(lua_State* L, lua_Debug* ar)
{
    // Lua turns hooks off while one runs, so a state that seems to allow them here is being read
    // wrongly.
    if (HookOf(L) != lua_gethook(L) || At<uint8_t>(L, kStateHookMask) != lua_gethookmask(L) || HooksAllowed(L))
        return false;
    const void* ci = At<const void*>(L, kStateCallInfo);
    const Value* base = At<const Value*>(ci, kCallBase);
    // The slot below the base holds the called function. It must be a Lua closure, since a C
    // function has no prototype to read code and lines from.
    if (base != At<const Value*>(L, kStateBase) || CallSlot(L) != static_cast<unsigned>(ar->i_ci) ||
        base[-1].tt != LUA_TFUNCTION ||
        At<uint8_t>(base[-1].gc, kClosureIsC) != 0)
        return false;
    const Frame frame = Running(L);
    const int size = At<int>(frame.proto, kProtoCodeSize);
    // The position is checked against the code size before it indexes the line table: with size
    // 10, only 0 to 9 pass.
    if (frame.pc < 0 || frame.pc >= size || At<int>(frame.proto, kProtoLineSize) != size ||
        At<const int*>(frame.proto, kProtoLines)[frame.pc] != ar->currentline)
        return false;
    lua_checkstack(L, 4);
    const int top = lua_gettop(L);
    const bool matches = lua_getinfo(L, "Sf", ar) && lua_isfunction(L, -1) && FrameMatches(L, ar, frame, top + 1);
    // Removes the function and whatever FrameMatches left behind on any of its returns.
    lua_settop(L, top);
    return matches;
}

} // namespace

const Value* RawField(void* table, const Value& key)
{
    return static_cast<const Value*>(luaH_get(table, &key));
}

void Check(lua_State* L, lua_Debug* ar)
{
    if (g_nState.load() != 0 || ar->event != LUA_HOOKLINE || ar->currentline <= 0)
        return;
    if (!LayoutMatches(L, ar)) {
        g_nState.store(-1);
        return;
    }
    // fetch_add returns the old count, so the fourth match sees 3 + 1 and reaches the threshold.
    if (g_nChecked.fetch_add(1) + 1 >= kChecksToTrust) {
        int unknown = 0;
        // Only 0 is replaced by 1, so a mismatch stored by another thread in the meantime stands.
        g_nState.compare_exchange_strong(unknown, 1);
    }
}

const Value* StackValue(lua_State* L, int index)
{
    // Index 1 is the base itself. Only positive indexes fit this sum; negative and pseudo-indexes
    // are not translated, and the pointer is stale once Lua reallocates the stack.
    return At<const Value*>(L, kStateBase) + (index - 1);
}

} // namespace LuaFrame
