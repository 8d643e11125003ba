// The call frame probe's check of the layout against lua_getinfo.
#include "debugger/CallFrameProbe.h"

#include <cstdint>

#include "debugger/LuaFrame.h"

namespace CallFrameProbe {

std::atomic<int> g_nState{64};

namespace {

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
           reinterpret_cast<uintptr_t>(base) % alignof(double) == 0;
}

// Inside the hook: the library has turned hooks off, and the call slot is the record's.
bool HookFieldsLookRight(lua_State* L, lua_Debug* ar)
{
    return LuaFrame::HookOf(L) == lua_gethook(L) && !LuaFrame::HooksAllowed(L) &&
           LuaFrame::CallSlot(L) == static_cast<unsigned>(ar->i_ci);
}

} // namespace

const void* CheckedCallee(lua_State* L, lua_Debug* ar)
{
    int state = g_nState.load(std::memory_order_relaxed);
    const void* asked = Asked(L, ar);
    if (state < 0)
        return asked;
    if (!FrameLooksRight(L) || !HookFieldsLookRight(L, ar) || Read(L) != asked) {
        g_nState.store(-1);
        return asked;
    }
    if (state > 0)
        g_nState.compare_exchange_strong(state, state - 1);
    return asked;
}

} // namespace CallFrameProbe
