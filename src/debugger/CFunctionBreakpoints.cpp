// Deciding per function whether its lines need tracing in Run mode.
#include "debugger/CFunctionBreakpoints.h"

#include <cstring>
#include <string>

#include "debugger/GcSentinel.h"

// Starts at 1, as the generation does, so the stamp 0 of a zeroed table entry matches no present
// stamp.
std::atomic<uint32_t> CFunctionBreakpoints::s_nEpoch{1};
std::atomic<bool> CFunctionBreakpoints::s_bPlanting{false};

// A userdata nobody holds is finalised by the next collection, which plants the next one.
// Once the state is closing none is planted.
int CFunctionBreakpoints::OnCollected(lua_State* L)
{
    s_nEpoch.fetch_add(1, std::memory_order_relaxed);
    // The finalised userdata is argument 1; its metatable, which holds this finaliser, serves the
    // next sentinel too.
    if (s_bPlanting.load() && lua_getmetatable(L, 1) != 0)
        PlantGcSentinel(L, lua_gettop(L));
    return 0;
}

void CFunctionBreakpoints::StartRun(lua_State* L)
{
    Forget();
    m_functions.Clear();
    m_nChunkRef = LUA_NOREF;
    m_bChunkRead = false;
    if (L == nullptr)
        return;
    s_bPlanting.store(true);
    if (lua_isfunction(L, -1)) {
        // luaL_ref pops what it stores, so a copy is pushed and the chunk stays on top for the
        // caller.
        lua_pushvalue(L, -1);
        m_nChunkRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, OnCollected);
    lua_rawset(L, -3);
    PlantGcSentinel(L, lua_gettop(L));
    lua_pop(L, 1);
}

const CChunkFunctions::Functions* CFunctionBreakpoints::FunctionsOf(lua_State* L, lua_Debug& ar,
                                                                     const CBreakpointIndex& index)
{
    if (const CChunkFunctions::Functions* known = m_functions.Find(ar.source))
        return known;
    if (ar.what != nullptr && std::strcmp(ar.what, "main") == 0 && ReadFileMain(L, ar))
        return m_functions.Find(ar.source);
    if (!m_bChunkRead && m_nChunkRef != LUA_NOREF) {
        // Set before the read, so a source the chunk does not hold costs one read per change of
        // the breakpoints, not one per call.
        m_bChunkRead = true;
        m_functions.Clear();
        // Inside a hook: the stack top is restored by the hook's caller, the push is popped.
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_nChunkRef);
        if (lua_isfunction(L, -1))
            m_functions.AddFunction(L, [&index](const std::string& name) {
                return name.size() > 1 && name[0] == '@' && index.HasFile(name.c_str() + 1);
            });
        lua_pop(L, 1);
    }
    return m_functions.Find(ar.source);
}

bool CFunctionBreakpoints::ReadFileMain(lua_State* L, lua_Debug& ar)
{
    const std::string source = ar.source;
    if (!lua_getinfo(L, "f", &ar))
        return false;
    const bool read = m_functions.AddFunction(L, [&source](const std::string& name) { return name == source; });
    lua_pop(L, 1);
    return read && m_functions.Find(source) != nullptr;
}

CFunctionBreakpoints::Reach CFunctionBreakpoints::Decide(lua_State* L, lua_Debug& ar, CBreakpointIndex& index)
{
    if (ar.what != nullptr && ar.what[0] == 'C')
        return kC;
    if (ar.what != nullptr && ar.what[0] == 't')   // a lost tail call: nothing is known of it
        return kReaches;
    if (ar.source == nullptr || ar.source[0] != '@')
        return kNone;   // string chunks never stop
    const int file = index.FindFile(ar.source + 1);
    if (file < 0)
        return kNone;
    const CChunkFunctions::Functions* functions = FunctionsOf(L, ar, index);
    if (functions == nullptr)
        return kReaches;
    bool known = false;
    for (const CChunkFunctions::Function& function : *functions) {
        if (function.lineDefined != ar.linedefined)
            continue;
        known = true;
        if (index.HasAnyLine(file, function.lines))
            return kReaches;
    }
    return known ? kNone : kReaches;
}

CFunctionBreakpoints::Reach CFunctionBreakpoints::DecideCall(lua_State* L, lua_Debug* ar, CBreakpointIndex& index,
                                                              const void* closure)
{
    lua_getinfo(L, "S", ar);
    const Reach reach = Decide(L, *ar, index);
    // The stamp is taken after Decide, which may have run the collector; the callee is on the
    // stack, so its address is still its own. Closures at 0x12340 and 0x22340 share entry 0x234,
    // where the later decision replaces the earlier.
    if (closure != nullptr)
        m_closures[ClosureIndex(closure)] = {closure, Stamp(), reach};
    const unsigned slot = static_cast<unsigned>(ar->i_ci);
    if (slot < kSlots)
        m_slots[slot] = {m_nGeneration, reach};
    // Also called for a slot past the table: a reaching frame there still raises the reach top, so
    // its callees' returns are watched.
    NoteCall(slot, reach);
    return reach;
}

void CFunctionBreakpoints::LearnStack(lua_State* L, CBreakpointIndex& index)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return;
    const unsigned top = static_cast<unsigned>(ar.i_ci);
    // Each level is found from the top: a deep stack is learnt only near its top, the frames
    // below staying unknown as before.
    for (int level = 0; level < kLearntLevels && lua_getstack(L, level, &ar); ++level)
        AtLevel(L, level, index);
    // The end is exclusive, so top + 1 counts the running frame too. With the top at slot 300 and
    // no tail calls, levels 0 to 255 fill slots 300 down to 45; if none reaches, a still unknown
    // slot 44 becomes the reach top.
    FindReachTop(top + 1);
}

CFunctionBreakpoints::Reach CFunctionBreakpoints::AtLevel(lua_State* L, int level, CBreakpointIndex& index)
{
    lua_Debug ar;
    // No such level, as when the outermost function returns: kC leaves the tracing as it is.
    if (!lua_getstack(L, level, &ar))
        return kC;
    lua_getinfo(L, "S", &ar);
    const Reach reach = Decide(L, ar, index);
    const unsigned slot = static_cast<unsigned>(ar.i_ci);
    // A lost tail call has no call record of its own, so there is no slot to keep its reach in.
    if (ar.what == nullptr || ar.what[0] != 't') {
        if (slot < kSlots)
            m_slots[slot] = {m_nGeneration, reach};
    }
    return reach;
}
