// Listing a table's fields in a stable, readable order.
#include "debugger/CTableFields.h"

#include <algorithm>

#include "debugger/CLuaDebugEngine.h"

namespace {

// An integer key 1..count of the array part.
bool InArrayPart(lua_State* L, int index, int count)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const lua_Number n = lua_tonumber(L, index);
    return n >= 1 && n <= count && n == static_cast<lua_Number>(static_cast<long long>(n));
}

// One field's value in a summary: strings quoted, tables and functions by their kind.
std::string SummaryValue(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: return "\"" + CLuaDebugEngine::ValueTextOf(L, index) + "\"";
    case LUA_TNUMBER: return CLuaDebugEngine::ValueTextOf(L, index);
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TTABLE: return "{...}";
    default: return lua_typename(L, lua_type(L, index));
    }
}

} // namespace

CTableFields::CTableFields(lua_State* L, int table) : m_L(L), m_nTable(table)
{
    lua_checkstack(L, 6);
    while (true) {
        lua_rawgeti(L, table, m_nArray + 1);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present)
            break;
        ++m_nArray;
    }
    lua_newtable(L);
    m_nKeys = lua_gettop(L);
    int place = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        if (InArrayPart(L, -1, m_nArray))
            continue;
        lua_pushvalue(L, -1);
        lua_rawseti(L, m_nKeys, ++place);
        m_arrOthers.emplace_back(KeyText(L, -1), place);
    }
    std::stable_sort(m_arrOthers.begin(), m_arrOthers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void CTableFields::PushKey(int i) const
{
    if (i < m_nArray)
        lua_pushnumber(m_L, i + 1);
    else
        lua_rawgeti(m_L, m_nKeys, m_arrOthers[static_cast<std::size_t>(i - m_nArray)].second);
}

void CTableFields::PushValue(int i) const
{
    PushKey(i);
    lua_rawget(m_L, m_nTable);
}

std::string CTableFields::KeyText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return CLuaDebugEngine::ValueTextOf(L, index);
    return std::string(lua_typename(L, type)) + " : " + CLuaDebugEngine::ValueTextOf(L, index);
}

std::string CTableFields::Summary(lua_State* L, int index, std::size_t width)
{
    if (!lua_istable(L, index) || !lua_checkstack(L, 4))
        return std::string();
    const int top = lua_gettop(L);
    const int table = index > 0 ? index : top + index + 1;
    std::string text = "{";
    {
        CTableFields fields(L, table);
        for (int i = 0; i < fields.Count(); ++i) {
            fields.PushKey(i);
            fields.PushValue(i);
            std::string field = SummaryValue(L, -1);
            if (i >= fields.m_nArray)
                field = KeyText(L, -2) + " = " + field;
            lua_pop(L, 2);
            if (i > 0 && text.size() + field.size() + 2 > width) {
                text += ", ...";
                break;
            }
            text += (i > 0 ? ", " : "") + field;
        }
    }
    lua_settop(L, top);
    return text + "}";
}
