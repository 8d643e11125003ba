// The cap on a debugged program's Lua memory. The program shares the debugger's process, so one
// that allocates without bound would take the whole host down. Lua 5.0 has no allocator of our
// own to refuse a block, so the cap is held against Lua's own count of memory in use: after
// every garbage collection (a sentinel the collector finalises, which also brings the next
// collection forward to the cap) and at the hook's count events.
#pragma once

#include <atomic>

#include "lua/LuaApi.h"

class CMemoryCap {
public:
    // Called on the thread that found the cap exceeded, inside the collector: it may end the run
    // (never returning) or raise a Lua error; when it returns, the program goes on.
    using ExceededHandler = void (*)(lua_State* L);

    // Half of the machine's physical memory, or CORVEL_MEMORY_LIMIT_MB when it is set (in KB).
    static int DefaultLimitKB();

    // 0 or less: the default. Takes effect at the next run.
    void SetLimitMB(long megabytes);
    int GetLimitKB() const { return m_nLimitKB.load(std::memory_order_relaxed); }
    void SetHandler(ExceededHandler handler) { m_pHandler = handler; }

    // In a new state: the sentinel that checks the cap after each collection.
    void Plant(lua_State* L);
    // Before the state closes: its last finalisations check nothing and plant nothing.
    void Disarm() { m_bArmed.store(false); }
    // At a hook event: past the cap by Lua's count, which garbage still counts in, a collection
    // now tells what is really in use, and its sentinel decides.
    void Check(lua_State* L) const
    {
        if (__builtin_expect(lua_getgccount(L) >= GetLimitKB(), 0))
            lua_setgcthreshold(L, 0);
    }

private:
    static int OnCollected(lua_State* L);

    std::atomic<int> m_nLimitKB{DefaultLimitKB()};
    std::atomic<bool> m_bArmed{false};
    ExceededHandler m_pHandler = nullptr;
};
