// The fields of a table in the order the debugger panes list them: the array part (1, 2, ...
// up to the first nil) in index order, then every other key sorted by its text. Reading them
// runs no Lua code: every access is raw, so no metamethod of the program is called.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lua/LuaApi.h"

class CTableFields {
public:
    // Reads the keys of the table at absolute index `table` of L. Keeps one work table on L's
    // stack (above the table) for as long as the object is used; the caller pops it after.
    CTableFields(lua_State* L, int table);

    int Count() const { return m_nArray + static_cast<int>(m_arrOthers.size()); }
    // Pushes key `i` (0-based, in the listing's order).
    void PushKey(int i) const;
    // Pushes the value of key `i`.
    void PushValue(int i) const;
    // The text a key is listed by: a string or number its value text, anything else its type
    // and value text ("boolean : ").
    static std::string KeyText(lua_State* L, int index);
    // The value tip of the table at `index`: its first fields on one line, "{1.000000, 2.000000,
    // name = "box", inner = {...}}", with ", ..." where more did not fit in about `width` bytes.
    static std::string Summary(lua_State* L, int index, std::size_t width = 120);

private:
    lua_State* m_L;
    int m_nTable;
    int m_nKeys;   // the work table: the other keys by their lua_next order, 1-based
    int m_nArray = 0;
    // The other keys: their text and their place in the work table, sorted by the text.
    std::vector<std::pair<std::string, int>> m_arrOthers;
};
