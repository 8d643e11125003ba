// Which running functions can reach a breakpoint, so that a run in Run mode traces lines only
// inside them. A function reaches one when a breakpoint of its file sits on a line it has code
// on; a function the run's chunk did not show (loaded at run time) is taken to reach every
// breakpoint of its file. Decisions are kept per closure (until the breakpoints change or
// the collector may have reused an address) and per call slot of the run's main thread, so
// a call event costs a probe and a table look-up, and a return one array read.
#pragma once

#include <atomic>
#include <cstdint>

#include "debugger/CBreakpointIndex.h"
#include "debugger/CChunkFunctions.h"
#include "debugger/CallFrameProbe.h"
#include "lua/LuaApi.h"
#include "platform/CZeroedTable.h"

class CFunctionBreakpoints {
public:
    enum Reach : int8_t {
        kNone = 0,      // a Lua function without a breakpoint line
        kReaches = 1,   // a Lua function with one (or one not known)
        kC = 2,         // a C function: it runs no lines, so the caller's tracing may stay
    };


    // At the start of a run, the chunk on the top of `L`'s stack: its functions are read when a
    // function of a file with breakpoints is first met, and a sentinel the collector finalises
    // tells of every collection.
    void StartRun(lua_State* L);
    // Before a state closes: its collector's last finalisations plant no sentinel.
    static void StopPlanting() { s_bPlanting.store(false); }
    // The breakpoints changed (or calls went unseen): every decision is made again, and until
    // then any frame on the stack may reach a breakpoint.
    void Forget()
    {
        ++m_nGeneration;
        m_nReachTop = kSlots;
    }
    // The breakpoints changed: the chunk is read again for the files that have them now.
    void BreakpointsChanged()
    {
        Forget();
        m_bChunkRead = false;
    }
    // Decides every frame on `L`'s stack now, for a run that began with frames whose calls it
    // never saw (a host's state adopted mid-run): returns need not be watched for them.
    void LearnStack(lua_State* L, CBreakpointIndex& index);
    // Changes with every Forget and every collection: what was learnt about a prototype under
    // another stamp may be about another one at the same address.
    uint64_t GetStamp() const { return Stamp(); }
    // Some frame below the running one may reach a breakpoint, so returns must be watched.
    bool NeedsReturns() const { return m_nReachTop != 0; }

    // At a call event of the run's main thread: the callee's reach, also kept for its slot.
    __attribute__((always_inline)) Reach AtCall(lua_State* L, lua_Debug* ar, CBreakpointIndex& index)
    {
        const void* closure = CallFrameProbe::Callee(L, ar);
        Reach reach;
        if (__builtin_expect(Known(closure, static_cast<unsigned>(ar->i_ci), reach), 1))
            return reach;
        return DecideCall(L, ar, index, closure);
    }
    // At a return event of the run's main thread: the reach of the function returned to.
    __attribute__((always_inline)) Reach AtReturn(lua_State* L, lua_Debug* ar, CBreakpointIndex& index)
    {
        Reach reach;
        if (__builtin_expect(KnownReturn(static_cast<unsigned>(ar->i_ci), reach), 1))
            return reach;
        return AtLevel(L, 1, index);
    }
    // The same two where the answer needs no call into the library (before its hook call, with
    // no hook record): false, with nothing changed that a repeat at the hook would not redo.
    // The callee is read by the probe, which the caller has seen trusted. A call at or below the
    // reach top (frames above it left unseen) is left to the hook, which finds the new top.
    __attribute__((always_inline)) bool KnownCall(lua_State* L, unsigned slot, Reach& reach)
    {
        const Reach* known = Decided(CallFrameProbe::Read(L));
        if (known == nullptr || slot >= kSlots)
            return false;
        reach = *known;
        if (reach == kReaches)
            m_nReachTop = slot;
        else if (m_nReachTop >= slot)
            return false;
        m_slots[slot] = {m_nGeneration, reach};
        return true;
    }
    __attribute__((always_inline)) bool KnownReturn(unsigned slot, Reach& reach)
    {
        if (m_nReachTop >= slot)
            FindReachTop(slot);   // the returning frame is gone
        if (__builtin_expect(slot - 1 < kSlots && m_slots[slot - 1].generation == m_nGeneration, 1)) {
            reach = m_slots[slot - 1].reach;
            return true;
        }
        reach = kC;
        return slot == 0;
    }
    // The reach of the function running at stack level 0 (for a line or count event).
    Reach Running(lua_State* L, CBreakpointIndex& index) { return AtLevel(L, 0, index); }

private:
    static constexpr unsigned kSlots = 8192;
    static constexpr unsigned kClosures = 4096;
    static constexpr int kLearntLevels = 256;

    struct SlotReach {
        uint32_t generation;
        Reach reach;
    };
    struct ClosureReach {
        const void* closure;
        uint64_t stamp;   // the generation and the collector's epoch it was decided in
        Reach reach;
    };

    static unsigned ClosureIndex(const void* closure)
    {
        return static_cast<unsigned>(reinterpret_cast<uintptr_t>(closure) >> 4) & (kClosures - 1);
    }
    uint64_t Stamp() const
    {
        return (uint64_t{m_nGeneration} << 32) | s_nEpoch.load(std::memory_order_relaxed);
    }
    // The reach decided for `closure` under the present stamp, or null. No decision is kept for
    // a null closure, and an empty entry's stamp is no present one.
    __attribute__((always_inline)) const Reach* Decided(const void* closure) const
    {
        const ClosureReach& known = m_closures[ClosureIndex(closure)];
        return known.closure == closure && known.stamp == Stamp() ? &known.reach : nullptr;
    }
    // A callee decided before under the present stamp: its reach, kept for `slot` as well.
    __attribute__((always_inline)) bool Known(const void* closure, unsigned slot, Reach& reach)
    {
        const Reach* known = Decided(closure);
        if (known == nullptr || slot >= kSlots)
            return false;
        reach = *known;
        m_slots[slot] = {m_nGeneration, reach};
        NoteCall(slot, reach);
        return true;
    }
    Reach DecideCall(lua_State* L, lua_Debug* ar, CBreakpointIndex& index, const void* closure);
    // A frame entered slot `slot`: frames at and above it before are gone.
    void NoteCall(unsigned slot, Reach reach)
    {
        if (reach == kReaches)
            m_nReachTop = slot;
        else if (m_nReachTop >= slot)
            FindReachTop(slot);
    }
    // The highest slot below `end` whose frame reaches a breakpoint or is not known. Inline: a
    // call out of the hook's decision would make every event save registers for it.
    __attribute__((always_inline)) void FindReachTop(unsigned end)
    {
        for (unsigned slot = end < kSlots ? end : kSlots; slot-- > 1;) {
            if (m_slots[slot].generation != m_nGeneration || m_slots[slot].reach == kReaches) {
                m_nReachTop = slot;
                return;
            }
        }
        m_nReachTop = 0;
    }
    Reach Decide(lua_State* L, lua_Debug& ar, CBreakpointIndex& index);
    // The functions of the file of `ar` (a function of a file with breakpoints), read on first
    // need: from the dump of the file's main function when `ar` is that function (a file's
    // functions are met first at its main's call), else from the run's whole chunk (kept in
    // the registry), keeping the functions of every file with breakpoints. Most runs, and
    // every run of a project whose breakpoints are all in files never run, read nothing.
    const CChunkFunctions::Functions* FunctionsOf(lua_State* L, lua_Debug& ar, const CBreakpointIndex& index);
    // Adds the functions of the main function `ar` to those known; false when none came.
    bool ReadFileMain(lua_State* L, lua_Debug& ar);
    Reach AtLevel(lua_State* L, int level, CBreakpointIndex& index);
    static int OnCollected(lua_State* L);

    // Counts the collector's cycles: a closure's address can be reused only after one.
    static std::atomic<uint32_t> s_nEpoch;
    static std::atomic<bool> s_bPlanting;

    CChunkFunctions m_functions;
    int m_nChunkRef = LUA_NOREF;   // the run's chunk in the registry
    bool m_bChunkRead = false;     // m_functions holds its functions for the present breakpoints
    uint32_t m_nGeneration = 1;
    // The highest call slot of the main thread whose frame may reach a breakpoint; 0: none.
    unsigned m_nReachTop = kSlots;
    CZeroedTable<SlotReach, kSlots> m_slots;
    CZeroedTable<ClosureReach, kClosures> m_closures;
};
