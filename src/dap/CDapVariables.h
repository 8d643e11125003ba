// The variable references of one stop: the locals of a call stack row, and tables that a
// client expands one level at a time. Tables are anchored in the paused state's registry so
// that a reference finds the same table again; all references end when the program resumes.
#pragma once

#include <string>
#include <vector>

#include "lua/LuaApi.h"

class CLuaDebugEngine;

class CDapVariables {
public:
    struct Child {
        std::string name;
        std::string type;
        std::string value;
        int reference;   // 0 unless the value is a table
    };

    // No table lists more entries than this; the rest are left out.
    static constexpr int kMaxChildren = 10000;

    explicit CDapVariables(CLuaDebugEngine& engine) : m_engine(engine) {}

    // The reference of the locals of call stack row `row` (the same one while the stop lasts).
    int FrameReference(int row);
    // The row whose locals `reference` names; false for any other reference.
    bool FindFrame(int reference, int& row) const;
    // A reference for local `index` (1-based, lua_getlocal's order) of stack level `level`;
    // 0 unless it holds a table.
    int LocalReference(int level, int index);
    // The entries of the table `reference` names, keys and values formatted as the engine
    // formats values; false when the reference names no table.
    bool ListTable(int reference, std::vector<Child>& children);

    // Lets the anchored tables go; only while the program is paused.
    void Release();
    // Forgets every reference without touching the state (it is gone or going).
    void Forget();

private:
    struct Entry {
        bool isFrame;
        int row;    // frame: the call stack row
        int slot;   // table: its place in the anchor table
    };

    // Pops the table on top of L's stack into the anchor; returns its reference.
    int AnchorTable(lua_State* L);
    void PushAnchor(lua_State* L);
    std::string KeyText(lua_State* L, int index);
    std::string ValueText(lua_State* L, int index);

    CLuaDebugEngine& m_engine;
    std::vector<Entry> m_arrEntries;   // reference = index + 1
    int m_nSlots = 0;
    char m_anchorKey = 0;              // its address keys the anchor in the registry
};
