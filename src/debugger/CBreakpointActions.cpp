// Conditions, hit counts and log points, decided on the worker inside the hook.
#include "debugger/CBreakpointActions.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "debugger/CDebugger.h"
#include "debugger/CLuaDebugEngine.h"
#include "debugger/DebugTexts.h"

namespace {

constexpr int kEvaluatorCount = 1000;
// The parameter of a frame value whose name no expression can use ("(for index)").
constexpr const char* kHiddenName = "__corvel_hidden";
// The log text's conversion of a value, a parameter of every log function.
constexpr const char* kTextName = "__corvel_text";

// Break and Stop end an expression that runs on: it fails, and the line stops (or the run ends).
void EvaluatorHook(lua_State* L, lua_Debug*)
{
    if (theDebugger != nullptr && theDebugger->GetMode() >= DM_BREAK)
        luaL_error(L, "%s", DebugTexts::kActionInterrupted);
}

bool IsIdentifier(const char* name)
{
    if (name == nullptr || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (const char* c = name; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return false;
    return true;
}

// tostring, without a global the program may have replaced.
int LogText(lua_State* L)
{
    if (luaL_callmeta(L, 1, "__tostring"))
        return 1;
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        lua_pushvalue(L, 1);
        lua_tostring(L, -1);
        break;
    case LUA_TNIL:
        lua_pushliteral(L, "nil");
        break;
    case LUA_TBOOLEAN:
        lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
        break;
    default: {
        // Lua 5.0's own formatter knows no %p.
        char text[64];
        std::snprintf(text, sizeof text, "%s: %p", lua_typename(L, lua_type(L, 1)), lua_topointer(L, 1));
        lua_pushstring(L, text);
        break;
    }
    }
    return 1;
}

void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

void CBreakpointActions::StartRun()
{
    m_nEvaluator = LUA_NOREF;
    m_pEvaluator = nullptr;
    for (State& state : m_states) {
        state.passes = 0;
        state.functions[kCondition] = state.functions[kLog] = LUA_NOREF;
        state.names.clear();
        state.reported = false;
    }
}

void CBreakpointActions::Adopt(const CBreakpointIndex& index)
{
    std::vector<State> states;
    states.reserve(index.GetRules().size());
    for (const CBreakpointIndex::Rule& rule : index.GetRules()) {
        State state;
        for (State& old : m_states) {
            if (old.rule.line == rule.line && old.rule.path == rule.path && old.rule.options == rule.options) {
                state = std::move(old);
                old.functions[kCondition] = old.functions[kLog] = LUA_NOREF;
                break;
            }
        }
        state.rule = rule;
        states.push_back(std::move(state));
    }
    for (State& old : m_states)
        Forget(old);
    m_states = std::move(states);
}

long long CBreakpointActions::GetPasses(int rule) const
{
    return rule >= 0 && rule < static_cast<int>(m_states.size()) ? m_states[rule].passes : 0;
}

void CBreakpointActions::Forget(State& state)
{
    lua_State* L = m_engine.GetState();
    for (int& function : state.functions) {
        if (L != nullptr && function != LUA_NOREF)
            luaL_unref(L, LUA_REGISTRYINDEX, function);
        function = LUA_NOREF;
    }
    state.names.clear();
}

bool CBreakpointActions::Decide(lua_State* L, lua_Debug* ar, int rule)
{
    if (rule < 0 || rule >= static_cast<int>(m_states.size()))
        return true;
    State& state = m_states[rule];
    const BreakpointOptions& options = state.rule.options;
    if (!options.condition.empty()) {
        const Outcome outcome = Call(L, ar, state, kCondition);
        if (outcome == kFailed)
            return true;
        if (outcome == kFalse)
            return false;
    }
    ++state.passes;
    if (!options.TakesPass(state.passes))
        return false;
    if (!options.IsLogPoint())
        return true;
    return Call(L, ar, state, kLog) == kFailed;
}

lua_State* CBreakpointActions::Evaluator(lua_State* L)
{
    if (m_pEvaluator != nullptr || L == nullptr)
        return m_pEvaluator;
    lua_checkstack(L, 2);
    lua_State* E = lua_newthread(L);
    lua_sethook(E, EvaluatorHook, LUA_MASKCOUNT, kEvaluatorCount);
    m_nEvaluator = luaL_ref(L, LUA_REGISTRYINDEX);
    m_pEvaluator = E;
    return E;
}

int CBreakpointActions::PushFrameValues(lua_State* L, lua_Debug* ar)
{
    m_names.clear();
    lua_checkstack(L, 2);
    lua_getinfo(L, "f", ar);
    const int function = lua_gettop(L);
    for (int n = 1;; ++n) {
        lua_checkstack(L, 2);
        const char* name = lua_getupvalue(L, function, n);
        if (name == nullptr)
            break;
        m_names.push_back(name);
    }
    for (int i = 1;; ++i) {
        lua_checkstack(L, 2);
        const char* name = lua_getlocal(L, ar, i);
        if (name == nullptr)
            break;
        m_names.push_back(name);
    }
    lua_remove(L, function);
    return static_cast<int>(m_names.size());
}

CBreakpointActions::Outcome CBreakpointActions::Call(lua_State* L, lua_Debug* ar, State& state, Part part)
{
    lua_State* E = Evaluator(L);
    if (E == nullptr)
        return kFailed;
    const int count = PushFrameValues(L, ar);
    if (m_names != state.names) {
        Forget(state);
        state.names = m_names;
    }
    if (state.functions[part] == LUA_NOREF && !Compile(state, part)) {
        lua_pop(L, count);
        Report(state, part);
        lua_settop(E, 0);
        return kFailed;
    }
    lua_checkstack(E, count + 3);
    lua_rawgeti(E, LUA_REGISTRYINDEX, state.functions[part]);
    if (part == kLog)
        lua_pushcfunction(E, LogText);
    lua_xmove(L, E, count);
    const int arguments = count + (part == kLog ? 1 : 0);
    if (lua_pcall(E, arguments, 1, 0) != 0) {
        Report(state, part);
        lua_settop(E, 0);
        return kFailed;
    }
    Outcome outcome = lua_toboolean(E, -1) ? kTrue : kFalse;
    if (part == kLog && lua_isstring(E, -1))
        m_engine.WriteOutput(lua_tostring(E, -1), lua_strlen(E, -1));
    lua_settop(E, 0);
    return outcome;
}

// The function is made by a chunk that returns it; the expression's line is the chunk's first.
bool CBreakpointActions::Compile(State& state, Part part)
{
    lua_State* E = Evaluator();
    BuildSource(state, part);
    const char* name = part == kCondition ? "=condition" : "=log message";
    if (luaL_loadbuffer(E, m_source.data(), m_source.size(), name) != 0) {
        // The expression alone names the place of the fault in its own text.
        if (part != kCondition)
            return false;
        m_source = "return " + state.rule.options.condition;
        const bool failsAlone = luaL_loadbuffer(E, m_source.data(), m_source.size(), name) != 0;
        lua_remove(E, failsAlone ? -2 : -1);
        return false;
    }
    if (lua_pcall(E, 0, 1, 0) != 0)
        return false;
    state.functions[part] = luaL_ref(E, LUA_REGISTRYINDEX);
    return true;
}

void CBreakpointActions::BuildSource(const State& state, Part part)
{
    m_source = "return function(";
    bool first = true;
    if (part == kLog) {
        m_source += kTextName;
        first = false;
    }
    for (const char* name : state.names) {
        if (!first)
            m_source += ", ";
        m_source += IsIdentifier(name) ? name : kHiddenName;
        first = false;
    }
    m_source += ") return ";
    if (part == kCondition) {
        m_source += "(" + state.rule.options.condition + "\n)";
    } else {
        AppendLogParts(state.rule.options.log);
    }
    m_source += " end";
}

// "text {expr} text": literals quoted, each {expr} converted by the text parameter; "{{" and
// "}}" are a brace; a brace inside an expression nests (a table constructor).
void CBreakpointActions::AppendLogParts(const std::string& text)
{
    std::string literal;
    m_source += "(";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        size_t end = i + 1;
        for (int depth = 1; end < text.size(); ++end) {
            depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        AppendQuoted(m_source, literal);
        literal.clear();
        m_source += " .. ";
        m_source += kTextName;
        m_source += "((" + text.substr(i + 1, end - i - 1) + "\n)) .. ";
        i = end;
    }
    AppendQuoted(m_source, literal + "\n");
    m_source += ")";
}

void CBreakpointActions::Report(State& state, Part part)
{
    lua_State* E = Evaluator();
    if (state.reported || E == nullptr)
        return;
    state.reported = true;
    const char* message = lua_isstring(E, -1) ? lua_tostring(E, -1) : DebugTexts::kErrorNotString;
    char text[1024];
    std::snprintf(text, sizeof text, part == kCondition ? DebugTexts::kConditionFailed : DebugTexts::kLogFailed,
                  state.rule.path.c_str(), state.rule.line, message);
    m_engine.WriteOutput(text, std::strlen(text));
}
