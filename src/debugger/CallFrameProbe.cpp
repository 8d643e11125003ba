// The call frame probe: Lua 5.0.3's lua_State begins with its GC header (a pointer and two
// bytes), then `top` and `base`, both pointers into the stack of 16-byte values {int tt;
// Value value;}; at a call event `base` is the callee's first slot and the callee its slot -1.
#include "debugger/CallFrameProbe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kTopOffset = 16;
constexpr size_t kBaseOffset = 24;
constexpr size_t kValueSize = 16;
constexpr size_t kValueOffset = 8;
constexpr int kChecks = 64;

// kChecks and below: still checking (counts down); 0: trusted; -1: off.
std::atomic<int> s_state{kChecks};

const char* Field(lua_State* L, size_t offset)
{
    const char* value;
    std::memcpy(&value, reinterpret_cast<const char*>(L) + offset, sizeof value);
    return value;
}

const void* Read(lua_State* L)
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

const void* Asked(lua_State* L, lua_Debug* ar)
{
    if (!lua_getinfo(L, "f", ar))
        return nullptr;
    // The hook's caller restores the stack top afterwards.
    return lua_isfunction(L, -1) ? lua_topointer(L, -1) : nullptr;
}

// The two pointers must span exactly the frame the API reports before either is followed.
bool FrameLooksRight(lua_State* L)
{
    const char* top = Field(L, kTopOffset);
    const char* base = Field(L, kBaseOffset);
    if (top == nullptr || base == nullptr || base > top)
        return false;
    const auto span = static_cast<size_t>(top - base);
    return span % kValueSize == 0 && span / kValueSize == static_cast<size_t>(lua_gettop(L)) &&
           (reinterpret_cast<uintptr_t>(base) % alignof(double)) == 0;
}

} // namespace

namespace CallFrameProbe {

const void* Callee(lua_State* L, lua_Debug* ar)
{
    const int state = s_state.load(std::memory_order_relaxed);
    if (__builtin_expect(state == 0, 1))
        return Read(L);
    const void* asked = Asked(L, ar);
    if (state < 0)
        return asked;
    if (!FrameLooksRight(L) || Read(L) != asked) {
        s_state.store(-1);
        return asked;
    }
    int expected = state;
    s_state.compare_exchange_strong(expected, state - 1);
    return asked;
}

} // namespace CallFrameProbe
