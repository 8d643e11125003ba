// The running Lua frame of a line event, read from the state's own structures in a few loads.
// The packaged Lua 5.0 library ships no internal headers and its API reaches a frame's values
// only through lua_getlocal and lua_getinfo, which cost more than the line itself; so the
// layout of Lua 5.0.3 on this platform is read here directly: the state's current call record,
// the running closure, its prototype (code, line entries), stack values of 16 bytes {int tt;
// Value value;}, upvalue cells and the fields of a table without a metatable (through the
// library's exported luaH_get). The layout is checked against the API on the first line events
// of the process (Check); if it ever disagrees, IsTrusted stays false and nothing here is used.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "lua/LuaApi.h"

namespace LuaFrame {

// A stack value, an upvalue's value or a table field: the library's TObject.
struct Value {
    int tt;
    union {
        void* gc;
        void* p;
        lua_Number n;
        int b;
    };
};
static_assert(sizeof(Value) == 16);

// 1: trusted; 0: still being checked; -1: off for the process.
extern std::atomic<int> g_nState;
inline bool IsTrusted()
{
    return g_nState.load(std::memory_order_relaxed) > 0;
}

template <typename T>
inline T At(const void* object, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
    return value;
}

// lua_State
constexpr size_t kStateBase = 24;
constexpr size_t kStateGlobal = 32;
constexpr size_t kStateCallInfo = 40;
constexpr size_t kStateCallInfos = 80;   // base_ci: the first of the state's call records
constexpr size_t kStateHookMask = 92;
constexpr size_t kStateAllowHook = 93;
constexpr size_t kStateHook = 104;
// CallInfo
constexpr size_t kCallInfoSize = 48;
constexpr size_t kCallBase = 0;
constexpr size_t kCallPc = 32;   // const Instruction** into luaV_execute's pc
// LClosure
constexpr size_t kClosureIsC = 10;
constexpr size_t kClosureProto = 24;
constexpr size_t kClosureEnv = 32;
constexpr size_t kClosureUpvalues = 48;
// Proto
constexpr size_t kProtoCode = 24;
constexpr size_t kProtoLines = 40;
constexpr size_t kProtoSource = 64;
constexpr size_t kProtoCodeSize = 80;
constexpr size_t kProtoLineSize = 84;
// global_State: the table every table without a metatable has as its metatable
constexpr size_t kGlobalRegistry = 88;
constexpr size_t kGlobalDefaultMeta = 112;   // the value of its TObject
// UpVal, Table, TString
constexpr size_t kUpvalueValue = 16;
constexpr size_t kTableMetatable = 16;
constexpr size_t kStringText = 24;
constexpr size_t kInstructionSize = 8;

inline lua_Hook HookOf(lua_State* L)
{
    return At<lua_Hook>(L, kStateHook);
}
inline bool HooksAllowed(lua_State* L)
{
    return At<uint8_t>(L, kStateAllowHook) != 0;
}
// The running function's call record's index, the hook record's i_ci (the call slot).
inline unsigned CallSlot(lua_State* L)
{
    // As records, so that the count is an exact division (a shift and a multiply).
    struct Record {
        char bytes[kCallInfoSize];
    };
    return static_cast<unsigned>(At<const Record*>(L, kStateCallInfo) - At<const Record*>(L, kStateCallInfos));
}

// The running frame of a line event (before the hook is called, or inside it).
struct Frame {
    const Value* base = nullptr;   // register 0
    const void* closure = nullptr;
    const void* proto = nullptr;
    int pc = -1;                   // of the instruction whose line event this is
};

inline const void* NoMetatable(lua_State* L)
{
    return At<const void*>(At<const void*>(L, kStateGlobal), kGlobalDefaultMeta);
}

// The address of the running instruction of a line event: it tells the prototype and the
// instruction apart in one load, as every prototype has code of its own.
inline const void* Instruction(lua_State* L)
{
    return *At<const char**>(At<const void*>(L, kStateCallInfo), kCallPc);
}
inline const Value* Base(lua_State* L)
{
    return At<const Value*>(At<const void*>(L, kStateCallInfo), kCallBase);
}

inline Frame Running(lua_State* L)
{
    Frame frame;
    const void* ci = At<const void*>(L, kStateCallInfo);
    frame.base = At<const Value*>(ci, kCallBase);
    frame.closure = frame.base[-1].gc;
    frame.proto = At<const void*>(frame.closure, kClosureProto);
    const char* pc = *At<const char**>(ci, kCallPc);
    frame.pc = static_cast<int>((pc - At<const char*>(frame.proto, kProtoCode)) / kInstructionSize) - 1;
    return frame;
}

// Upvalue `n` (from 0) of a Lua closure.
inline const Value* Upvalue(const void* closure, int n)
{
    const void* cell = At<const void*>(closure, kClosureUpvalues + sizeof(void*) * static_cast<size_t>(n));
    return At<const Value*>(cell, kUpvalueValue);
}
inline const Value* Environment(const void* closure)
{
    return reinterpret_cast<const Value*>(static_cast<const char*>(closure) + kClosureEnv);
}
// Lua 5.0 gives every table a metatable: the state's default one means none.
inline bool HasMetatable(const void* table, const void* noMetatable)
{
    return At<const void*>(table, kTableMetatable) != noMetatable;
}
// The raw field `key` of `table` (the library's own look-up: no allocation, no metamethod).
const Value* RawField(void* table, const Value& key);

// Checks the layout against the API inside the hook at a line event (`ar` its record): the
// first few that match make it trusted, one that does not turns this off for good.
void Check(lua_State* L, lua_Debug* ar);

// A stack value of the API (a positive index of the running C function), for tests.
const Value* StackValue(lua_State* L, int index);

} // namespace LuaFrame
