// Conditions, hit counts and log points, decided on the worker inside the hook.
#include "debugger/CBreakpointActions.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <algorithm>

#include "debugger/CDebugger.h"
#include "debugger/CLuaDebugEngine.h"
#include "debugger/DebugTexts.h"
#include "debugger/ExpressionNames.h"

namespace {

// Counted in VM instructions: an expression that loops is looked at once every 1000 of them, which
// bounds how long Break or Stop waits without checking at each step.
constexpr int kEvaluatorCount = 1000;
// The log text's conversion of a value, a parameter of every log function.
constexpr const char* kTextName = "__corvel_text";

// Break and Stop end an expression that runs on: it fails, and the line stops (or the run ends).
void EvaluatorHook(lua_State* L, lua_Debug*)
{
    // The test relies on the order of the modes, since DM_BREAK and whatever follows it
    // interrupts. The error unwinds to the lua_pcall in Call, which returns kFailed.
    if (theDebugger != nullptr && theDebugger->GetMode() >= DM_BREAK)
        luaL_error(L, "%s", DebugTexts::kActionInterrupted);
}

// tostring, without a global the program may have replaced.
int LogText(lua_State* L)
{
    if (luaL_callmeta(L, 1, "__tostring"))
        return 1;
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        // lua_tostring converts a number in place, so it works on a copy and the argument keeps
        // its type.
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
        // A bare quote would end the literal and a bare backslash would begin an escape: a"b is
        // written as "a\"b".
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

// The old references are dropped without luaL_unref: they are numbers of an earlier state's
// registry, and releasing them in the new one could free slots that belong to something else.
void CBreakpointActions::StartRun()
{
    m_nEvaluator = LUA_NOREF;
    m_pEvaluator = nullptr;
    for (State& state : m_states) {
        state.passes = 0;
        state.functions[kCondition] = state.functions[kLog] = LUA_NOREF;
        state.slots.clear();
        // Makes PushBound refuse the first pass, so Call binds the names before anything is
        // compiled.
        state.localCount = -1;
        state.reported = false;
        state.nextTaken = NextTaken(state.rule.options, 0);
        state.strings.clear();
        state.stringsRef = LUA_NOREF;
    }
}

// The first pass after `passes` that the hit rule takes. PassesQuietly counts passes below this
// number without calling Decide, so a result that is too late would lose a stop, while one too
// early only costs a call.
long long CBreakpointActions::NextTaken(const BreakpointOptions& options, long long passes)
{
    constexpr long long never = std::numeric_limits<long long>::max();
    const long long count = options.hitCount;
    switch (options.hitRule) {
    case BreakpointOptions::kOnPass:
        // With a count of 5, 0 to 4 passes give 5; from the fifth on the rule is spent.
        return passes < count ? count : never;
    case BreakpointOptions::kFromPass:
        return std::max(passes + 1, count);
    case BreakpointOptions::kEveryNthPass:
        // With a count of 3, 0 passes give 3, and 3 or 4 passes give 6. A count of zero or less
        // would break the division, so it takes no pass.
        return count > 0 ? (passes / count + 1) * count : never;
    default:
        return passes + 1;
    }
}

// Builds the new list beside the old one: a state whose line, path and options are all unchanged
// is moved over with its passes, functions and bindings, and what stays behind is released at the
// end.
void CBreakpointActions::Adopt(const CBreakpointIndex& index)
{
    std::vector<State> states;
    states.reserve(index.GetRules().size());
    for (const CBreakpointIndex::Rule& rule : index.GetRules()) {
        State state;
        for (State& old : m_states) {
            if (old.rule.line == rule.line && old.rule.path == rule.path && old.rule.options == rule.options) {
                state = std::move(old);
                // Moving copies plain integers, so the old state would still hold the same
                // references and the release loop below would free what the new state now owns.
                old.functions[kCondition] = old.functions[kLog] = LUA_NOREF;
                old.stringsRef = LUA_NOREF;
                break;
            }
        }
        // A state that was moved over carries an equal rule and skips this; the names and the
        // native form are worked out only for a rule that is new or changed.
        if (state.rule.options != rule.options || state.rule.path != rule.path) {
            state.wanted = ExpressionNames::OfExpression(rule.options.condition);
            // Condition and log text share one list of names, so both functions take the same
            // slots and one binding serves both.
            for (const std::string& name : ExpressionNames::OfLogMessage(rule.options.log))
                state.wanted.push_back(name);
            state.native.Parse(rule.options.condition);
            state.localCount = -1;
            Forget(state);
        }
        state.rule = rule;
        state.nextTaken = NextTaken(rule.options, state.passes);
        states.push_back(std::move(state));
    }
    for (State& old : m_states)
        Forget(old);
    // Entries filled by Bind point into the old vector, so they must be bound again before
    // PassesQuietly uses them.
    m_states = std::move(states);
}

long long CBreakpointActions::GetPasses(int rule) const
{
    return rule >= 0 && rule < static_cast<int>(m_states.size()) ? m_states[rule].passes : 0;
}

// Passes are left as they are, so GetPasses still answers after the run; StartRun clears them.
void CBreakpointActions::EndRun()
{
    for (State& state : m_states)
        Forget(state);
    lua_State* L = m_engine.GetState();
    if (L != nullptr && m_nEvaluator != LUA_NOREF)
        luaL_unref(L, LUA_REGISTRYINDEX, m_nEvaluator);
    m_nEvaluator = LUA_NOREF;
    m_pEvaluator = nullptr;
}

// Releases only what lives in the registry; passes, slots and the reported flag stay. With no Lua
// state the references are just reset.
void CBreakpointActions::Forget(State& state)
{
    lua_State* L = m_engine.GetState();
    for (int* ref : {&state.functions[kCondition], &state.functions[kLog], &state.stringsRef}) {
        if (L != nullptr && *ref != LUA_NOREF)
            luaL_unref(L, LUA_REGISTRYINDEX, *ref);
        *ref = LUA_NOREF;
    }
    state.strings.clear();
}

// The table behind stringsRef keeps the strings from being collected while state.strings holds
// their raw values, which the native condition compares without going through the Lua API.
bool CBreakpointActions::InternStrings(lua_State* L, State& state)
{
    if (state.stringsRef != LUA_NOREF)
        return true;
    const std::vector<std::string>& strings = state.native.GetStrings();
    lua_checkstack(L, 3);
    lua_newtable(L);
    const int table = lua_gettop(L);
    // An earlier attempt may have been left by longjmp after adding some values, so the list
    // starts empty again.
    state.strings.clear();
    for (size_t i = 0; i < strings.size(); ++i) {
        lua_pushlstring(L, strings[i].data(), strings[i].size());
        state.strings.push_back(*LuaFrame::StackValue(L, lua_gettop(L)));
        lua_rawseti(L, table, static_cast<int>(i) + 1);
    }
    state.stringsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return state.stringsRef != LUA_NOREF && state.stringsRef != LUA_REFNIL;
}

// Names are found as Lua finds them at this instruction: the last active local of the name,
// else an upvalue, else a global.
void CBreakpointActions::Bind(lua_State* L, lua_Debug* ar, int rule, CLineDecisions::Entry& entry)
{
    // The fallback until the rest is ready: every early return below that keeps it leaves the pass
    // to Decide.
    entry.kind = CLineDecisions::kLua;
    if (rule < 0 || rule >= static_cast<int>(m_states.size()))
        return;
    State& state = m_states[static_cast<size_t>(rule)];
    entry.state = &state;
    // Without a condition each pass counts, so comparing the pass number with nextTaken is enough.
    if (state.rule.options.condition.empty()) {
        entry.kind = CLineDecisions::kCount;
        return;
    }
    if (!state.native.IsParsed() || !InternStrings(L, state))
        return;
    lua_checkstack(L, 2);
    lua_getinfo(L, "f", ar);
    const int function = lua_gettop(L);
    const std::vector<std::string>& names = state.native.GetNames();
    for (size_t i = 0; i < names.size(); ++i) {
        CNativeCondition::Source source;
        for (int n = 1;; ++n) {
            const char* local = lua_getlocal(L, ar, n);
            if (local == nullptr)
                break;
            lua_pop(L, 1);
            // The search goes on after a match so that the last one wins: with locals x, y, x the
            // name x gets index 2. Lua counts locals from 1, the source from 0.
            if (names[i] == local)
                source = {CNativeCondition::Source::kLocal, n - 1};
        }
        // Runs only while no local has matched. A name still kGlobal afterwards is looked up in
        // the function's environment.
        for (int n = 1; source.kind == CNativeCondition::Source::kGlobal; ++n) {
            const char* upvalue = lua_getupvalue(L, function, n);
            if (upvalue == nullptr)
                break;
            lua_pop(L, 1);
            if (names[i] == upvalue)
                source = {CNativeCondition::Source::kUpvalue, n - 1};
        }
        entry.sources[i] = source;
    }
    lua_settop(L, function - 1);
    entry.quick = state.native.Quicken(entry.sources, state.strings.data());
    // Set last, so a longjmp out of the steps above leaves the entry at kLua, which reads neither
    // sources nor quick.
    entry.kind = CLineDecisions::kNative;
}

// The order matters: the condition first, then the count, then the hit rule, and the log text only
// for a pass that is taken. With `i > 3` and kFromPass 2, i = 4 is pass 1 and i = 5 is the first
// stop.
bool CBreakpointActions::Decide(lua_State* L, lua_Debug* ar, int rule, const CNativeCondition::Source* sources)
{
    if (rule < 0 || rule >= static_cast<int>(m_states.size()))
        return true;
    State& state = m_states[rule];
    const BreakpointOptions& options = state.rule.options;
    if (!options.condition.empty()) {
        // The native form may give up on values it does not handle; only then is the compiled Lua
        // function called.
        const CNativeCondition::Result native = sources != nullptr
                                                    ? DecideNatively(L, state, sources, LuaFrame::Base(L))
                                                    : CNativeCondition::kUndecided;
        const Outcome outcome = native == CNativeCondition::kUndecided ? Call(L, ar, state, kCondition)
                                : native == CNativeCondition::kTrue    ? kTrue
                                                                       : kFalse;
        // A condition that fails stops the line without counting a pass.
        if (outcome == kFailed)
            return true;
        if (outcome == kFalse)
            return false;
    }
    ++state.passes;
    state.nextTaken = NextTaken(options, state.passes);
    if (!options.TakesPass(state.passes))
        return false;
    if (!options.IsLogPoint())
        return true;
    // A log point stops the line only when its text could not be made.
    return Call(L, ar, state, kLog) == kFailed;
}

lua_State* CBreakpointActions::Evaluator(lua_State* L)
{
    if (m_pEvaluator != nullptr || L == nullptr)
        return m_pEvaluator;
    lua_checkstack(L, 2);
    lua_State* E = lua_newthread(L);
    // Hooks belong to one thread, so this one leaves the program's own hook alone.
    lua_sethook(E, EvaluatorHook, LUA_MASKCOUNT, kEvaluatorCount);
    m_nEvaluator = luaL_ref(L, LUA_REGISTRYINDEX);
    // Stored only once the registry holds the thread; before that the collector could take it.
    m_pEvaluator = E;
    return E;
}

int CBreakpointActions::PushBound(lua_State* L, lua_Debug* ar, const State& state)
{
    if (state.localCount < 0)
        return -1;
    // A hook has LUA_MINSTACK free slots.
    if (state.slots.size() + 3 > LUA_MINSTACK)
        lua_checkstack(L, static_cast<int>(state.slots.size()) + 3);
    // Each named local where it was (a frame with fewer locals fails there), and, for names found
    // elsewhere, no local beyond those seen when bound (one could shadow them). A later local of
    // the same name as a found one would have to begin within the breakpoint's line.
    if (!state.allLocal && lua_getlocal(L, ar, state.localCount + 1) != nullptr) {
        // Say x was bound as an upvalue with three locals active: a fourth local now might be
        // another x, so the names are searched again.
        lua_pop(L, 1);
        return -1;
    }
    const int base = lua_gettop(L);
    int function = 0;
    for (const Slot& slot : state.slots) {
        if (slot.upvalue && function == 0) {
            lua_getinfo(L, "f", ar);
            // lua_getinfo pushes the function above any locals already there. It is moved beneath
            // them so the values stay in slot order, and is removed at the end.
            lua_insert(L, base + 1);
            function = base + 1;
        }
        const char* name = slot.upvalue ? lua_getupvalue(L, function, slot.index) : lua_getlocal(L, ar, slot.index);
        // Comparing addresses is enough because Lua interns names. A null name, from a frame with
        // fewer locals, fails here too.
        if (name != slot.name) {
            lua_settop(L, base);
            return -1;
        }
    }
    if (function != 0)
        lua_remove(L, function);
    return lua_gettop(L) - base;
}

void CBreakpointActions::BindSlots(lua_State* L, lua_Debug* ar, State& state)
{
    lua_checkstack(L, 2);
    m_locals.clear();
    for (const char* name; (name = lua_getlocal(L, ar, static_cast<int>(m_locals.size()) + 1)) != nullptr;) {
        lua_pop(L, 1);
        m_locals.push_back(name);
    }
    m_upvalues.clear();
    lua_getinfo(L, "f", ar);
    const int function = lua_gettop(L);
    for (const char* name; (name = lua_getupvalue(L, function, static_cast<int>(m_upvalues.size()) + 1)) != nullptr;) {
        lua_pop(L, 1);
        m_upvalues.push_back(name);
    }
    lua_pop(L, 1);
    m_slots.clear();
    for (const std::string& wanted : state.wanted) {
        Slot slot{false, 0, nullptr};
        // Searches from the last local back, so a later local shadows an earlier one; i is already
        // the index Lua expects.
        for (size_t i = m_locals.size(); i > 0 && slot.name == nullptr; --i)
            if (wanted == m_locals[i - 1])
                slot = {false, static_cast<int>(i), m_locals[i - 1]};
        for (size_t i = 0; i < m_upvalues.size() && slot.name == nullptr; ++i)
            if (wanted == m_upvalues[i])
                slot = {true, static_cast<int>(i) + 1, m_upvalues[i]};
        // A name found in neither list gets no parameter, and the compiled function then reads it
        // as a global.
        if (slot.name != nullptr)
            m_slots.push_back(slot);
    }
    // The functions take the names found as parameters: other names, other functions.
    bool same = m_slots.size() == state.slots.size();
    // Only the names are compared: x moving from local 2 to local 4 keeps its functions, since
    // just the slot index changes.
    for (size_t i = 0; same && i < m_slots.size(); ++i)
        same = std::strcmp(m_slots[i].name, state.slots[i].name) == 0;
    if (!same)
        Forget(state);
    state.slots = m_slots;
    state.localCount = static_cast<int>(m_locals.size());
    state.allLocal = m_slots.size() == state.wanted.size();
    for (const Slot& slot : m_slots)
        state.allLocal = state.allLocal && !slot.upvalue;
}

// Tries the kept binding, searches the frame once more if it no longer fits, compiles on first
// use, and runs the function in the evaluation thread. Values pushed on L are moved or popped on
// each path, so the program's stack ends at its old height.
CBreakpointActions::Outcome CBreakpointActions::Call(lua_State* L, lua_Debug* ar, State& state, Part part)
{
    lua_State* E = Evaluator(L);
    if (E == nullptr)
        return kFailed;
    int count = PushBound(L, ar, state);
    if (count < 0) {
        BindSlots(L, ar, state);
        count = PushBound(L, ar, state);
        if (count < 0)
            return kFailed;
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
    // The arguments follow the parameter order of BuildSource: the text function first for a log,
    // then the slots.
    lua_xmove(L, E, count);
    const int arguments = count + (part == kLog ? 1 : 0);
    if (lua_pcall(E, arguments, 1, 0) != 0) {
        // Report reads the error from the top of E, so it has to come before the stack is cleared.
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
    // Call has already made the thread, so no state is passed here. On failure the message is left
    // on top of E for Report, and the reference stays unset, so the next pass tries again.
    lua_State* E = Evaluator();
    BuildSource(state, part);
    const char* name = part == kCondition ? "=condition" : "=log message";
    if (luaL_loadbuffer(E, m_source.data(), m_source.size(), name) != 0) {
        // The expression alone names the place of the fault in its own text.
        if (part != kCondition)
            return false;
        m_source = "return " + state.rule.options.condition;
        const bool failsAlone = luaL_loadbuffer(E, m_source.data(), m_source.size(), name) != 0;
        // Keeps one message on top: the second when the bare text fails too, else the first. `a,
        // b` is such a case: it loads after return but not inside parentheses.
        lua_remove(E, failsAlone ? -2 : -1);
        return false;
    }
    if (lua_pcall(E, 0, 1, 0) != 0)
        return false;
    state.functions[part] = luaL_ref(E, LUA_REGISTRYINDEX);
    return true;
}

// For the condition `x > 3` with x found in the frame this gives `return function(x) return (x >
// 3`, a newline, then `) end`.
void CBreakpointActions::BuildSource(const State& state, Part part)
{
    m_source = "return function(";
    bool first = true;
    if (part == kLog) {
        m_source += kTextName;
        first = false;
    }
    for (const Slot& slot : state.slots) {
        if (!first)
            m_source += ", ";
        m_source += slot.name;
        first = false;
    }
    m_source += ") return ";
    if (part == kCondition) {
        // The newline keeps a trailing `--` comment in the condition from swallowing the closing
        // parenthesis.
        m_source += "(" + state.rule.options.condition + "\n)";
    } else {
        AppendLogParts(state.rule.options.log);
    }
    m_source += " end";
}

// Literals quoted, each {expr} converted by the text parameter.
void CBreakpointActions::AppendLogParts(const std::string& text)
{
    // The operators are written around each expression, so the splitter has to hand over a literal
    // on both sides of it, even an empty one. `n={n}` becomes "n=" .. __corvel_text((n)) .. "" ..
    // "\n".
    m_source += "(";
    ExpressionNames::SplitLogMessage(
        text, [this](const std::string& literal) { AppendQuoted(m_source, literal); },
        [this](const std::string& part) {
            m_source += " .. ";
            m_source += kTextName;
            // The inner parentheses cut the expression to exactly one value, so a call that
            // returns nothing is logged as nil.
            m_source += "((" + part + "\n)) .. ";
        });
    m_source += " .. \"\\n\")";
}

void CBreakpointActions::Report(State& state, Part part)
{
    lua_State* E = Evaluator();
    if (state.reported || E == nullptr)
        return;
    // One flag covers condition and log text, so a rule that fails at each pass writes one message
    // per run, though the line still stops each time.
    state.reported = true;
    // An error value may be a table or another type without text; a fixed message stands in for
    // it.
    const char* message = lua_isstring(E, -1) ? lua_tostring(E, -1) : DebugTexts::kErrorNotString;
    char text[1024];
    // Both formats must take path, line and message in this order. Text beyond the buffer is cut
    // off.
    std::snprintf(text, sizeof text, part == kCondition ? DebugTexts::kConditionFailed : DebugTexts::kLogFailed,
                  state.rule.path.c_str(), state.rule.line, message);
    m_engine.WriteOutput(text, std::strlen(text));
}
