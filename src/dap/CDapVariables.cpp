// Variable references of a stop. Every operation leaves the paused state's stack as it found
// it; nothing here runs Lua code, so no metamethod of the program is called.
#include "dap/CDapVariables.h"

#include <cstring>

#include "debugger/CLuaDebugEngine.h"

// Hands out integer references for the stack rows and tables of a paused program, and turns a
// table reference back into its entries. Both kinds share one vector, and a reference is the
// position in it plus one, which leaves 0 to mean none. The tables themselves are held in a Lua
// table in the registry, which keeps them from being collected and lets ListTable fetch them by
// slot. Listing a table anchors the tables found in it, so a client goes down one level per call.
// Release and Forget end all references at once, and numbering then starts again at 1.
int CDapVariables::FrameReference(int row)
{
    for (std::size_t i = 0; i < m_arrEntries.size(); ++i)
        if (m_arrEntries[i].isFrame && m_arrEntries[i].row == row)
            return static_cast<int>(i) + 1;
    m_arrEntries.push_back({true, row, 0});
    return static_cast<int>(m_arrEntries.size());
}

bool CDapVariables::FindFrame(int reference, int& row) const
{
    if (reference < 1 || reference > static_cast<int>(m_arrEntries.size()) || !m_arrEntries[reference - 1].isFrame)
        return false;
    row = m_arrEntries[reference - 1].row;
    return true;
}

// Leaves the anchor table on top of the stack, creating it on first use; callers must pop it.
void CDapVariables::PushAnchor(lua_State* L)
{
    lua_pushlightuserdata(L, &m_anchorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &m_anchorKey);
    // lua_rawset pops the key and the value, so a copy is stored and the table itself stays on
    // top.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int CDapVariables::AnchorTable(lua_State* L)
{
    PushAnchor(L);
    // The table to keep now lies below the anchor. Its copy goes into the next slot, then the
    // anchor and the original are popped.
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, ++m_nSlots);
    lua_pop(L, 2);
    m_arrEntries.push_back({false, -1, m_nSlots});
    return static_cast<int>(m_arrEntries.size());
}

int CDapVariables::LocalReference(int level, int index)
{
    lua_State* L = m_engine.GetInspectState();
    lua_Debug ar;
    if (L == nullptr || !lua_checkstack(L, 4) || !lua_getstack(L, level, &ar))
        return 0;
    // lua_getlocal pushes nothing when it returns null, so there is nothing to pop here.
    if (lua_getlocal(L, &ar, index) == nullptr)
        return 0;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return AnchorTable(L);
}

// The engine's typed value is "TYPE : TEXT"; type names hold no " : ".
std::string CDapVariables::ValueText(lua_State*, int index)
{
    char typed[CLuaDebugEngine::kValueTextSize + 16];
    m_engine.FormatValue(typed, sizeof typed, index);
    // The first separator is the one after the type, so a text holding " : " itself stays whole:
    // "string : a : b" gives "a : b".
    const char* separator = std::strstr(typed, " : ");
    return separator != nullptr ? std::string(separator + 3) : std::string();
}

// Strings and numbers show their value text; keys of other types their typed value, since an
// empty name would say nothing.
std::string CDapVariables::KeyText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return ValueText(L, index);
    char typed[CLuaDebugEngine::kValueTextSize + 16];
    m_engine.FormatValue(typed, sizeof typed, index);
    return typed;
}

bool CDapVariables::ListTable(int reference, std::vector<Child>& children)
{
    children.clear();
    lua_State* L = m_engine.GetInspectState();
    if (L == nullptr || reference < 1 || reference > static_cast<int>(m_arrEntries.size()) ||
        m_arrEntries[reference - 1].isFrame || !lua_checkstack(L, 8))
        return false;
    const int top = lua_gettop(L);
    PushAnchor(L);
    lua_rawgeti(L, -1, m_arrEntries[reference - 1].slot);
    const int table = lua_gettop(L);
    if (!lua_istable(L, table)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (static_cast<int>(children.size()) >= kMaxChildren) {
            // Leaving the loop early means that lua_next has not consumed the key, so both key and
            // value go.
            lua_pop(L, 2);
            break;
        }
        const int key = lua_gettop(L) - 1;
        const int value = key + 1;
        Child child{KeyText(L, key), lua_typename(L, lua_type(L, value)), ValueText(L, value), 0};
        if (lua_istable(L, value)) {
            // AnchorTable pops what it stores, so it gets a copy and the value keeps its place.
            lua_pushvalue(L, value);
            child.reference = AnchorTable(L);
        }
        children.push_back(std::move(child));
        // Drops the value but keeps the key, from which lua_next finds the following entry.
        lua_settop(L, key);
    }
    lua_settop(L, top);
    return true;
}

void CDapVariables::Release()
{
    lua_State* L = m_engine.GetInspectState();
    if (L != nullptr && m_nSlots > 0 && lua_checkstack(L, 2)) {
        lua_pushlightuserdata(L, &m_anchorKey);
        lua_pushnil(L);
        // A nil value removes the anchor from the registry, after which Lua may collect the tables
        // that only it held.
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    Forget();
}

void CDapVariables::Forget()
{
    m_arrEntries.clear();
    m_nSlots = 0;
}
