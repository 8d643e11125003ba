// The tree of a paused program's values. Every operation leaves the paused state's stack as it
// found it; only the evaluation of a typed expression runs Lua code.
#include "debugger/CVariableTree.h"

#include <cctype>

#include "debugger/CDebugger.h"
#include "debugger/CLuaDebugEngine.h"
#include "debugger/CTableFields.h"
#include "debugger/DebugTexts.h"

namespace {

// Turns the stack levels, tables and functions of a paused Lua state into numbered nodes, and
// assigns back through the same numbers. A scope, a local or a watch result gives the first
// reference; List opens it and adds nodes for the children that open in turn, their values held in
// one registry table. Listing a table also stores its keys in the order shown. Assign turns a row
// index back into a key through them, so a table must be listed before a field is set by index.
// AssignPath starts from typed text instead, and Release or Forget ends all references together.
bool Opens(lua_State* L, int index)
{
    return lua_istable(L, index) || lua_isfunction(L, index);
}

bool IsName(const std::string& text)
{
    // The cast matters here and below: the ctype functions are undefined for a negative char,
    // which a non-ASCII byte can be.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// How a field is named after its table's path: t.name, t[1.000000], t["two words"].
std::string FieldPath(lua_State* L, const std::string& table, int key)
{
    // The key's text is needed in both forms, so "x" in t gives t.x, while "two words" fails
    // IsName and is quoted in brackets.
    const std::string text = CTableFields::KeyText(L, key);
    if (lua_type(L, key) == LUA_TSTRING)
        return IsName(text) ? table + "." + text : table + "[\"" + text + "\"]";
    return table + "[" + text + "]";
}

std::string MoreText(int count)
{
    return std::to_string(count) + (count == 1 ? DebugTexts::kMoreField : DebugTexts::kMoreFields);
}

// "source:line" where a Lua function was defined; "[C]" for a C function.
std::string DefinedAt(lua_State* L, int function)
{
    lua_Debug ar;
    // The ">" option takes the function off the stack, so a copy is given up and the caller's
    // index stays valid.
    lua_pushvalue(L, function);
    if (!lua_getinfo(L, ">S", &ar))
        return std::string();
    if (ar.what != nullptr && std::string(ar.what) == "C")
        return ar.short_src;
    return std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
}

// The end of the name at the start of `target`, and of each `.name` or `[...]` part after it
// (the offsets where the parts begin); false when the text is not of that form.
bool SplitTarget(const std::string& target, std::vector<size_t>& parts)
{
    // For "t.inner[1]" the leading name ends at 1 and `parts` becomes {1, 7}; a bare name leaves
    // it empty. Offsets are appended as they are found, so `parts` must come in empty and means
    // nothing after a false return.
    size_t i = 0;
    while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '_'))
        ++i;
    if (i == 0 || std::isdigit(static_cast<unsigned char>(target[0])))
        return false;
    while (i < target.size()) {
        parts.push_back(i);
        if (target[i] == '.') {
            const size_t start = ++i;
            while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '_'))
                ++i;
            if (!IsName(target.substr(start, i - start)))
                return false;
        } else if (target[i] == '[') {
            // Nested brackets are counted and quoted text is skipped, so the part in t[a[1]] ends
            // at the second "]" and the one in t["]"] at the last.
            int depth = 0;
            char quote = 0;
            for (; i < target.size(); ++i) {
                const char c = target[i];
                if (quote != 0) {
                    // An escaped character is stepped over, so that \" does not end the string.
                    if (c == '\\')
                        ++i;
                    else if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']' && --depth == 0) {
                    break;
                }
            }
            // Refuses a bracket that is never closed, and an empty one, where "]" directly follows
            // the "[" at parts.back().
            if (i >= target.size() || i == parts.back() + 1)
                return false;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

lua_State* CVariableTree::State() const
{
    // Null unless the debugger says the program can be inspected; callers test for it before they
    // touch the stack.
    return m_debugger.IsInspectable() ? m_debugger.GetEngine().GetInspectState() : nullptr;
}

const CVariableTree::Node* CVariableTree::Find(int reference) const
{
    // References start at 1, so 0 is free to mean "does not open" or "no parent", and a walk up
    // the parents ends here with null.
    if (reference < 1 || reference > static_cast<int>(m_arrNodes.size()))
        return nullptr;
    return &m_arrNodes[static_cast<size_t>(reference) - 1];
}

int CVariableTree::AddNode(Node node)
{
    m_arrNodes.push_back(std::move(node));
    // The size after the push is the new node's reference. The push may move the vector, so
    // pointers from Find do not outlive this call.
    return static_cast<int>(m_arrNodes.size());
}

void CVariableTree::PushAnchor(lua_State* L)
{
    // The member's address is the registry key, so two trees on one state keep separate anchors.
    // The table is made on first use; either way exactly one value, the anchor, is left on the
    // stack.
    lua_pushlightuserdata(L, &m_anchorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &m_anchorKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void CVariableTree::PushSlot(lua_State* L, int slot)
{
    PushAnchor(L);
    lua_rawgeti(L, -1, slot);
    // Drops the anchor from under the value, leaving a net push of one.
    lua_remove(L, -2);
}

int CVariableTree::Anchor(lua_State* L, int level, int parent, const std::string& path)
{
    // The value is popped on this path too, so callers can count on the stack being one lower
    // whether or not a reference came out.
    if (!Opens(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    PushAnchor(L);
    lua_pushvalue(L, -2);
    // Slots only count up until Forget, so a value anchored again by a later listing gets a new
    // slot and a new reference, and earlier ones keep working.
    lua_rawseti(L, -2, ++m_nSlots);
    lua_pop(L, 2);
    return AddNode({Kind::Value, level, m_nSlots, 0, parent, path});
}

int CVariableTree::LocalsScope(int level)
{
    // An existing node is reused, which keeps the scope's reference the same however often it is
    // asked for.
    for (size_t i = 0; i < m_arrNodes.size(); ++i)
        if (m_arrNodes[i].kind == Kind::Locals && m_arrNodes[i].level == level)
            return static_cast<int>(i) + 1;
    return AddNode({Kind::Locals, level, 0, 0, 0, std::string()});
}

int CVariableTree::UpvaluesScope(int level)
{
    for (size_t i = 0; i < m_arrNodes.size(); ++i)
        if (m_arrNodes[i].kind == Kind::Upvalues && m_arrNodes[i].level == level)
            return static_cast<int>(i) + 1;
    lua_State* L = State();
    if (L == nullptr || !lua_checkstack(L, 4))
        return 0;
    const int top = lua_gettop(L);
    // Upvalues are numbered from 1 without gaps, so finding the first is enough to know that the
    // scope has children.
    bool any = PushLevelFunction(L, level) && lua_getupvalue(L, -1, 1) != nullptr;
    lua_settop(L, top);
    return any ? AddNode({Kind::Upvalues, level, 0, 0, 0, std::string()}) : 0;
}

int CVariableTree::LocalReference(int level, int index, const std::string& name)
{
    lua_State* L = State();
    lua_Debug ar;
    if (L == nullptr || !lua_checkstack(L, 4) || !lua_getstack(L, level, &ar))
        return 0;
    // A null name means that nothing was pushed; otherwise the value is on top, and Anchor takes
    // it off again.
    if (lua_getlocal(L, &ar, index) == nullptr)
        return 0;
    return Anchor(L, level, 0, name);
}

int CVariableTree::Evaluate(const std::string& expression, std::string& text)
{
    lua_State* L = State();
    if (L == nullptr) {
        text.clear();
        return 0;
    }
    CLuaDebugEngine& engine = m_debugger.GetEngine();
    char result[CLuaDebugEngine::kWatchResultSize];
    const std::string chunk = "return " + expression;
    // On failure the buffer holds the reason, which becomes the text shown; on success the value
    // itself is left on top of the stack.
    if (!engine.EvaluateValue(chunk.c_str(), result, sizeof result)) {
        text = result;
        return 0;
    }
    // The text has to be taken first, since Anchor pops the value. Level -1 marks the node as
    // belonging to no scope, and its children inherit that.
    engine.FormatValue(result, sizeof result, -1);
    text = result;
    return Anchor(L, -1, 0, expression);
}

bool CVariableTree::PushLevelFunction(lua_State* L, int level)
{
    lua_Debug ar;
    // The negative test stops watch values, whose level is -1. On success the function stays on
    // the stack, and on failure something else may, so callers restore the top themselves.
    if (level < 0 || !lua_getstack(L, level, &ar))
        return false;
    lua_getinfo(L, "f", &ar);
    return lua_isfunction(L, -1);
}

DebugVariable CVariableTree::Child(lua_State* L, const std::string& name, int level, int parent, const std::string& path)
{
    // The type and text are read while the value is still on top; the Anchor call after it
    // consumes the value and fills in the reference if it opens.
    DebugVariable child{name, lua_typename(L, lua_type(L, -1)), CLuaDebugEngine::ValueTextOf(L, -1), 0, true};
    child.reference = Anchor(L, level, parent, path);
    return child;
}

bool CVariableTree::List(int reference, std::vector<DebugVariable>& children, int limit)
{
    children.clear();
    lua_State* L = State();
    const Node* node = Find(reference);
    if (L == nullptr || node == nullptr || !lua_checkstack(L, 10))
        return false;
    const Node copy = *node;   // listing adds nodes
    // The listing helpers may leave values behind; the one lua_settop at the end clears them
    // whichever case ran.
    const int top = lua_gettop(L);
    bool ok = true;
    switch (copy.kind) {
    case Kind::Locals:
        ok = ListLocals(L, copy, children);
        break;
    case Kind::Upvalues:
        ok = PushLevelFunction(L, copy.level);
        if (ok)
            ListUpvalues(L, lua_gettop(L), copy, 0, children);
        break;
    case Kind::Value:
        PushSlot(L, copy.slot);
        if (lua_istable(L, -1))
            ListTable(L, reference, limit, children);
        else if (lua_isfunction(L, -1))
            ListFunction(L, reference, children);
        else
            ok = false;
        break;
    }
    lua_settop(L, top);
    return ok;
}

bool CVariableTree::ListLocals(lua_State* L, const Node& node, std::vector<DebugVariable>& children)
{
    lua_Debug ar;
    if (!lua_getstack(L, node.level, &ar))
        return false;
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (name == nullptr)
            break;
        // Child pops the value that lua_getlocal pushed. The rows follow lua_getlocal's order, so
        // row 0 is local 1, which Assign relies on. Parent 0 makes each local a root for CycleOf.
        children.push_back(Child(L, name, node.level, 0, name));
    }
    return true;
}

// The upvalues of the function at `function`, its children when `reference` is its node.
void CVariableTree::ListUpvalues(lua_State* L, int function, const Node& node, int reference,
                                 std::vector<DebugVariable>& children)
{
    for (int n = 1;; ++n) {
        const char* name = lua_getupvalue(L, function, n);
        if (name == nullptr)
            break;
        // C functions have upvalues with empty names, so the second of them is shown as "(2)".
        const std::string shown = *name != '\0' ? name : "(" + std::to_string(n) + ")";
        const std::string path = reference != 0 ? node.path + "." + shown : shown;
        children.push_back(Child(L, shown, node.level, reference, path));
    }
}

// Expects the table on top of L.
void CVariableTree::ListTable(lua_State* L, int reference, int limit, std::vector<DebugVariable>& children)
{
    const int table = lua_gettop(L);
    // A copy, because Child adds nodes and may move the vector; for the same reason the new key
    // slot is written back through the index at the end.
    const Node node = m_arrNodes[static_cast<size_t>(reference) - 1];
    CTableFields fields(L, table);
    const int shown = fields.Count() < limit ? fields.Count() : limit;
    lua_newtable(L);
    const int keys = lua_gettop(L);
    children.reserve(static_cast<size_t>(shown) + 1);
    for (int i = 0; i < shown; ++i) {
        fields.PushKey(i);
        lua_pushvalue(L, -1);
        // Row i has its key at place i + 1. The key is duplicated first because lua_rawseti pops
        // one and the lookup below uses up the other.
        lua_rawseti(L, keys, i + 1);
        const std::string name = CTableFields::KeyText(L, -1);
        const std::string path = FieldPath(L, node.path, lua_gettop(L));
        lua_rawget(L, table);
        // A table already open on the way down is shown as a reference to that path with reference
        // 0, so with t.self = t the row cannot be opened endlessly.
        const std::string cycle = lua_istable(L, -1) ? CycleOf(L, reference) : std::string();
        if (cycle.empty()) {
            children.push_back(Child(L, name, node.level, reference, path));
        } else {
            children.push_back({name, "table", DebugTexts::kReferenceTo + cycle, 0, true});
            lua_pop(L, 1);
        }
    }
    // With 1003 fields and a limit of 1000, this row reports 3. It has no stored key, so Assign
    // refuses its index.
    if (fields.Count() > shown)
        children.push_back({DebugTexts::kMoreFieldsName, "", MoreText(fields.Count() - shown), 0, false});
    lua_pushvalue(L, keys);
    PushAnchor(L);
    lua_insert(L, -2);
    // Each listing stores a fresh key table and the node keeps the newest, so a row index refers
    // to the last listing of that table.
    lua_rawseti(L, -2, ++m_nSlots);
    lua_pop(L, 1);
    m_arrNodes[static_cast<size_t>(reference) - 1].keys = m_nSlots;
}

// Expects the function on top of L: where it was defined, then its upvalues.
void CVariableTree::ListFunction(lua_State* L, int reference, std::vector<DebugVariable>& children)
{
    const int function = lua_gettop(L);
    const Node node = m_arrNodes[static_cast<size_t>(reference) - 1];
    // This row takes index 0, which puts upvalue n at index n; Assign uses the index unshifted for
    // functions and refuses 0.
    children.push_back({DebugTexts::kDefinedAt, "", DefinedAt(L, function), 0, false});
    ListUpvalues(L, function, node, reference, children);
}

std::string CVariableTree::CycleOf(lua_State* L, int reference)
{
    for (const Node* node = Find(reference); node != nullptr; node = Find(node->parent)) {
        if (node->kind != Kind::Value)
            break;
        PushSlot(L, node->slot);
        // The anchored value is at -1 and the caller's table at -2. Raw equality compares identity
        // and runs no __eq.
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (same)
            return node->path;
    }
    return std::string();
}

int CVariableTree::LevelOf(int reference) const
{
    const Node* node = Find(reference);
    return node != nullptr ? node->level : -1;
}

bool CVariableTree::PushResult(const std::string& expression, std::string& error)
{
    char reason[CLuaDebugEngine::kWatchResultSize];
    const std::string chunk = "return " + expression;
    // On success the result stays on top of the stack for the caller to use; on failure `error`
    // receives the reason.
    if (m_debugger.GetEngine().EvaluateValue(chunk.c_str(), reason, sizeof reason))
        return true;
    error = reason;
    return false;
}

bool CVariableTree::Assign(int reference, int index, const std::string& expression, std::string& error)
{
    lua_State* L = State();
    const Node* found = Find(reference);
    if (L == nullptr) {
        error = DebugTexts::kNotPaused;
        return false;
    }
    if (found == nullptr || index < 0 || !lua_checkstack(L, 8)) {
        error = DebugTexts::kNoSuchVariable;
        return false;
    }
    const Node node = *found;
    const int top = lua_gettop(L);
    lua_Debug ar;
    bool ok = false;
    // Set in advance for the lookups that fail below and replaced if the expression fails, so
    // `error` means something only when false is returned.
    error = DebugTexts::kNoSuchVariable;
    if (node.kind == Kind::Locals) {
        if (lua_getstack(L, node.level, &ar) && lua_getlocal(L, &ar, index + 1) != nullptr) {
            // The old value was fetched only to prove that the local exists before the expression
            // runs.
            lua_pop(L, 1);
            ok = PushResult(expression, error) && lua_setlocal(L, &ar, index + 1) != nullptr;
        }
    } else if (node.kind == Kind::Upvalues) {
        if (PushLevelFunction(L, node.level) && lua_getupvalue(L, -1, index + 1) != nullptr) {
            lua_pop(L, 1);
            // The function is at -1 until the result is pushed on it, hence -2 here.
            ok = PushResult(expression, error) && lua_setupvalue(L, -2, index + 1) != nullptr;
        }
    } else {
        PushSlot(L, node.slot);
        error = DebugTexts::kNoValueToSet;
        if (lua_istable(L, -1) && node.keys != 0) {
            PushSlot(L, node.keys);
            lua_rawgeti(L, -1, index + 1);
            // The stack is now table, keys, key, and then the result, so lua_rawset at top + 1
            // takes the key and value from the top. A nil key means the index is beyond the rows
            // listed.
            if (!lua_isnil(L, -1) && PushResult(expression, error)) {
                lua_rawset(L, top + 1);
                ok = true;
            }
        } else if (lua_isfunction(L, -1) && index > 0 && lua_getupvalue(L, -1, index) != nullptr) {
            lua_pop(L, 1);
            ok = PushResult(expression, error) && lua_setupvalue(L, -2, index) != nullptr;
        }
    }
    lua_settop(L, top);
    return ok;
}

bool CVariableTree::AssignPath(int level, const std::string& target, const std::string& expression, std::string& error)
{
    if (State() == nullptr) {
        error = DebugTexts::kNotPaused;
        return false;
    }
    std::vector<size_t> parts;
    if (!SplitTarget(target, parts)) {
        error = DebugTexts::kBadTarget;
        return false;
    }
    if (parts.empty())
        return AssignGlobalOrScope(level, target, expression, error);
    // For "t.inner[1]" the last part is at 7: "t.inner" is evaluated to reach the table and "1" is
    // the key expression. The length drops 2 for the two brackets.
    const size_t last = parts.back();
    const std::string table = target.substr(0, last);
    if (target[last] == '.')
        return AssignField(table, target.substr(last + 1), true, expression, error);
    return AssignField(table, target.substr(last + 1, target.size() - last - 2), false, expression, error);
}

bool CVariableTree::AssignGlobalOrScope(int level, const std::string& name, const std::string& expression,
                                        std::string& error)
{
    lua_State* L = State();
    lua_checkstack(L, 6);
    const int top = lua_gettop(L);
    lua_Debug ar;
    int local = 0;
    if (level >= 0 && lua_getstack(L, level, &ar))
        for (int i = 1; const char* found = lua_getlocal(L, &ar, i); ++i) {
            lua_pop(L, 1);
            // The search goes on after a match, because a later local of the same name hides the
            // earlier ones.
            if (name == found)
                local = i;
        }
    // Lua counts locals from 1 and Assign counts children from 0.
    if (local > 0)
        return Assign(LocalsScope(level), local - 1, expression, error);
    if (PushLevelFunction(L, level))
        for (int n = 1; const char* found = lua_getupvalue(L, -1, n); ++n) {
            lua_pop(L, 1);
            if (name == found) {
                // Removes the function pushed for the search; Assign pushes its own.
                lua_settop(L, top);
                return Assign(UpvaluesScope(level), n - 1, expression, error);
            }
        }
    lua_settop(L, top);
    if (!PushResult(expression, error))
        return false;
    lua_pushstring(L, name.c_str());
    // lua_rawset wants the key below the value, and the value was pushed first.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);
    return true;
}

bool CVariableTree::AssignField(const std::string& table, const std::string& key, bool keyIsName,
                                const std::string& expression, std::string& error)
{
    lua_State* L = State();
    lua_checkstack(L, 6);
    const int top = lua_gettop(L);
    bool ok = false;
    // Nothing to do on failure, as PushResult has already set the error.
    if (!PushResult(table, error)) {
    } else if (!lua_istable(L, -1)) {
        error = DebugTexts::kNotATable;
    } else {
        if (keyIsName)
            lua_pushstring(L, key.c_str());
        if (keyIsName || PushResult(key, error)) {
            // Lua does not accept nil as a table key, so it is refused before the expression is
            // evaluated.
            if (lua_isnil(L, -1))
                error = DebugTexts::kNoSuchVariable;
            else if (PushResult(expression, error))
                ok = true;
        }
    }
    if (ok)
        lua_rawset(L, top + 1);
    lua_settop(L, top);
    return ok;
}

void CVariableTree::Release()
{
    lua_State* L = State();
    // Slots are handed out only with the anchor in place, so a count of 0 means there is nothing
    // to remove. Setting the entry to nil lets the collector have the values and stored key lists.
    if (L != nullptr && m_nSlots > 0 && lua_checkstack(L, 2)) {
        lua_pushlightuserdata(L, &m_anchorKey);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    Forget();
}

void CVariableTree::Forget()
{
    // Numbering starts again at 1, so a reference kept from before could name a different node and
    // must be dropped by its holder.
    m_arrNodes.clear();
    m_nSlots = 0;
}
