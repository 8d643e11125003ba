// What the line events of one instruction need in Run mode, learnt at its first event and kept
// per function prototype and instruction, so that later passes are decided before the library
// calls the hook: nothing at all (the line number is marked by another file's breakpoint, or the
// chunk has no file), or the pass of a breakpoint rule. Entries carry the stamp they were made
// under (breakpoints, stops, and the collector's cycles, after which a prototype's address may
// be another's); a stale one is learnt again.
#pragma once

#include <cstdint>

#include "debugger/CNativeCondition.h"
#include "platform/CZeroedTable.h"

class CLineDecisions {
public:
    enum Kind : uint8_t {
        kNothing,   // the line asks nothing here
        kCount,     // the pass of rule `rule`, which has no condition
        kNative,    // the pass of rule `rule`, its condition decided from `sources`
        kLua,       // the pass of rule `rule`, whose condition Lua decides: the hook's
    };
    struct Entry {
        const void* at = nullptr;   // the instruction (LuaFrame::Instruction)
        uint64_t stamp = 0;
        Kind kind = kNothing;
        int rule = -1;
        void* state = nullptr;      // the rule's state in the worker's actions
        CNativeCondition::Quick quick;
        CNativeCondition::Source sources[CNativeCondition::kMaxNames];
    };

    const Entry* Find(const void* at, uint64_t stamp) const
    {
        const Entry& entry = m_entries[Slot(at)];
        return entry.at == at && entry.stamp == stamp ? &entry : nullptr;
    }
    void Put(const Entry& entry) { m_entries[Slot(entry.at)] = entry; }

private:
    static constexpr unsigned kEntries = 256;

    static unsigned Slot(const void* at)
    {
        const auto bits = reinterpret_cast<uintptr_t>(at) >> 3;
        return static_cast<unsigned>(bits ^ (bits >> 8) ^ (bits >> 16)) & (kEntries - 1);
    }

    CZeroedTable<Entry, kEntries> m_entries;   // an entry of zero bytes is at no instruction
};
