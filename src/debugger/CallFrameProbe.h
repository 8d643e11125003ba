// Which function a call event enters, read in a few nanoseconds. The packaged Lua 5.0 library
// ships no internal headers, and lua_getinfo("f") costs as much as the hook itself, so the
// callee is read from the state's stack base at the layout of Lua 5.0.3: the state begins with
// its collector header (a pointer and two bytes), then `top` and `base`, pointers into the
// stack of 16-byte values {int tt; Value value;}; at a call event `base` is the callee's first
// slot and the callee sits in the slot below. The layout is checked against lua_getinfo on the
// first call events of the process; if it ever disagrees, the probe turns itself off and
// lua_getinfo answers from then on. The same check covers what a call event is decided by
// before the library calls the hook (LuaFrame's call slot, hook and hook permission).
#pragma once

#include <atomic>
#include <cstring>

#include "lua/LuaApi.h"

namespace CallFrameProbe {

constexpr size_t kTopOffset = 16;
constexpr size_t kBaseOffset = 24;
constexpr size_t kValueSize = 16;
constexpr size_t kValueOffset = 8;

// 0: trusted; above 0: call events still to check; -1: off.
extern std::atomic<int> g_nState;

inline const char* Field(lua_State* L, size_t offset)
{
    const char* value;
    std::memcpy(&value, reinterpret_cast<const char*>(L) + offset, sizeof value);
    return value;
}

// The value below the stack base, when it is a function.
inline const void* Read(lua_State* L)
{
    const char* slot = Field(L, kBaseOffset) - kValueSize;
    int type;
    std::memcpy(&type, slot, sizeof type);
    if (type != LUA_TFUNCTION)
        return nullptr;
    const void* function;
    std::memcpy(&function, slot + kValueOffset, sizeof function);
    return function;
}

inline bool IsTrusted()
{
    return g_nState.load(std::memory_order_relaxed) == 0;
}

// Checks the layout (or asks lua_getinfo) while it is not trusted.
const void* CheckedCallee(lua_State* L, lua_Debug* ar);

// The callee of the call event `ar` (its closure's address); null for a value that is not a
// function. Only valid inside a call hook.
inline const void* Callee(lua_State* L, lua_Debug* ar)
{
    if (__builtin_expect(IsTrusted(), 1))
        return Read(L);
    return CheckedCallee(L, ar);
}

} // namespace CallFrameProbe
