// The values of a paused program as a tree that every front end opens one level at a time:
// the locals and upvalues of a stack level, the fields of tables (listed as CTableFields
// orders them) and what a function holds. A value that opens is anchored in the paused state's
// registry, so that its reference finds the same value again; every reference ends when the
// program resumes. Values are read and assigned raw: no metamethod of the program runs.
#pragma once

#include <string>
#include <vector>

#include "debugger/DebugVariable.h"
#include "lua/LuaApi.h"

class CDebugger;

class CVariableTree {
public:
    // A pane shows this many fields of a table, then one row saying how many more there are.
    static constexpr int kPaneFields = 1000;

    explicit CVariableTree(CDebugger& debugger) : m_debugger(debugger) {}

    // The locals and the upvalues of a stack level, each the same reference while the stop
    // lasts; UpvaluesScope is 0 when the level's function has none.
    int LocalsScope(int level);
    int UpvaluesScope(int level);
    // A reference for local `index` (1-based, lua_getlocal's order) of `level`, named `name`;
    // 0 unless it opens.
    int LocalReference(int level, int index, const std::string& name);
    // A watch expression at the selected level: its result text as a watch shows it, and the
    // reference of its value when the value opens (else 0).
    int Evaluate(const std::string& expression, std::string& text);

    // The children of `reference`: at most `limit` fields of a table, then one row saying how
    // many more. False when the reference names nothing (or the program is not paused).
    bool List(int reference, std::vector<DebugVariable>& children, int limit = kPaneFields);
    // Assigns the result of `expression` (evaluated at the selected level) to child `index`
    // (0-based) of `reference` as List gave it. False with the reason in `error`.
    bool Assign(int reference, int index, const std::string& expression, std::string& error);
    // The same for a `target` typed by the user: a local of `level` (the last of that name),
    // else an upvalue of its function, else a global; followed by any `.name` or `[expr]` parts
    // that reach into tables.
    bool AssignPath(int level, const std::string& target, const std::string& expression, std::string& error);
    // The stack level a reference belongs to (a scope's, or the scope its value was opened
    // from); -1 for a value reached from a watch or an unknown reference.
    int LevelOf(int reference) const;

    // Lets the anchored values go; only while the program is paused.
    void Release();
    // Forgets every reference without touching the state (it is running, gone or going).
    void Forget();

private:
    enum class Kind { Locals, Upvalues, Value };
    struct Node {
        Kind kind;
        int level;          // scopes: their stack level; values: their scope's, or -1
        int slot;           // values: their place in the anchor
        int keys;           // tables: the anchor place of the keys last listed, 0 for none
        int parent;         // the reference it was opened from, 0 for a root
        std::string path;   // how the user would name it: "t.inner[1.000000]"
    };

    lua_State* State() const;
    const Node* Find(int reference) const;
    int AddNode(Node node);
    // Pops the value on top of L into the anchor: its reference when it opens, else 0.
    int Anchor(lua_State* L, int level, int parent, const std::string& path);
    void PushAnchor(lua_State* L);
    void PushSlot(lua_State* L, int slot);
    // The path of the nearest node on the chain from `reference` up whose value is the table
    // on top of L; empty when none is.
    std::string CycleOf(lua_State* L, int reference);

    bool ListLocals(lua_State* L, const Node& node, std::vector<DebugVariable>& children);
    void ListUpvalues(lua_State* L, int function, const Node& node, int reference, std::vector<DebugVariable>& children);
    void ListTable(lua_State* L, int reference, int limit, std::vector<DebugVariable>& children);
    void ListFunction(lua_State* L, int reference, std::vector<DebugVariable>& children);
    DebugVariable Child(lua_State* L, const std::string& name, int level, int parent, const std::string& path);
    bool PushLevelFunction(lua_State* L, int level);
    // Evaluates `expression` at the selected level onto L's stack.
    bool PushResult(const std::string& expression, std::string& error);
    bool AssignGlobalOrScope(int level, const std::string& name, const std::string& expression, std::string& error);
    bool AssignField(const std::string& table, const std::string& key, bool keyIsName,
                     const std::string& expression, std::string& error);

    CDebugger& m_debugger;
    std::vector<Node> m_arrNodes;   // reference = index + 1
    int m_nSlots = 0;
    char m_anchorKey = 0;           // its address keys the anchor in the registry
};
