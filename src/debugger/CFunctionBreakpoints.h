// Which running functions can reach a breakpoint, so that a run in Run mode traces lines only
// inside them. A function reaches one when a breakpoint of its file sits on a line it has code
// on; a function the run's chunk did not show (loaded at run time) is taken to reach every
// breakpoint of its file. Decisions are kept per closure (until the breakpoints change or
// the collector may have reused an address) and per call slot of the run's main thread, so
// a call event costs a probe and a table look-up, and a return one array read.
#pragma once

#include <cstdint>
#include <vector>

#include "debugger/CBreakpointIndex.h"
#include "debugger/CChunkFunctions.h"
#include "lua/LuaApi.h"

class CFunctionBreakpoints {
public:
    enum Reach : int8_t {
        kNone = 0,      // a Lua function without a breakpoint line
        kReaches = 1,   // a Lua function with one (or one not known)
        kC = 2,         // a C function: it runs no lines, so the caller's tracing may stay
    };

    CFunctionBreakpoints();

    // At the start of a run, the chunk on the top of `L`'s stack: its functions are read, and a
    // sentinel the collector finalises tells of every collection.
    void StartRun(lua_State* L);
    // The breakpoints changed (or calls went unseen): every decision is made again.
    void Forget() { ++m_nGeneration; }

    // At a call event of the run's main thread: the callee's reach, also kept for its slot.
    Reach AtCall(lua_State* L, lua_Debug* ar, CBreakpointIndex& index);
    // At a return event of the run's main thread: the reach of the function returned to.
    Reach AtReturn(lua_State* L, lua_Debug* ar, CBreakpointIndex& index);
    // The reach of the function running at stack level 0 (for a line or count event).
    Reach Running(lua_State* L, CBreakpointIndex& index);

private:
    static constexpr unsigned kSlots = 8192;
    static constexpr unsigned kClosures = 4096;

    struct SlotReach {
        uint32_t generation = 0;
        Reach reach = kNone;
    };
    struct ClosureReach {
        const void* closure = nullptr;
        uint32_t generation = 0;
        uint32_t epoch = 0;
        Reach reach = kNone;
    };

    Reach Decide(lua_Debug& ar, CBreakpointIndex& index) const;
    Reach AtLevel(lua_State* L, int level, CBreakpointIndex& index);
    static int OnCollected(lua_State* L);
    static void PlantSentinel(lua_State* L, int metatable);

    CChunkFunctions m_functions;
    uint32_t m_nGeneration = 1;
    std::vector<SlotReach> m_slots;
    std::vector<ClosureReach> m_closures;
};
