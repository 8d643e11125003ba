// The worker's part of the breakpoints that are not plain: at a pass of such a line it
// evaluates the condition in the stopping frame, counts the pass, writes a log point's text
// into the program's output, and says whether the line stops. It all happens in the hook, so
// a condition that is false costs no message to the front end.
//
// Each expression is compiled once into a function whose parameters are the locals and upvalues
// of the frame that it names (a local shadows an upvalue, a later local an earlier one, as in the
// frame; other names are globals), and is called in a thread of its own that sees Stop and
// Break. Where each name is found is kept and checked at each pass, so a pass reads only the
// values the expression uses; it is compiled again only when the names found differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "debugger/CBreakpointIndex.h"
#include "debugger/CLineDecisions.h"
#include "debugger/CNativeCondition.h"
#include "debugger/LuaFrame.h"
#include "lua/LuaApi.h"

class CLuaDebugEngine;

class CBreakpointActions {
public:
    explicit CBreakpointActions(CLuaDebugEngine& engine) : m_engine(engine) {}

    // A new state: no pass counted, nothing compiled, nothing reported.
    void StartRun();
    // A state that outlives the run (a host's): what the run kept in its registry is let go.
    void EndRun();
    // The worker took `index`: rules that are still there unchanged keep their passes.
    void Adopt(const CBreakpointIndex& index);
    // A pass of the line of rule `rule` in the function of `ar` (the line event's, in thread
    // `L`). True when the line stops: the condition held and the hit rule took the pass and it
    // is no log point, or an expression failed (reported once per rule in the Debug output).
    // Frames here may be left by longjmp (the memory cap), so they hold nothing to destroy.
    // `sources`: where the names of the rule's condition are in this frame (Bind), or null.
    bool Decide(lua_State* L, lua_Debug* ar, int rule, const CNativeCondition::Source* sources = nullptr);

    // How the passes of rule `rule` at the running instruction of the line event `ar` are
    // decided before the hook: `entry`'s kind (kCount, kNative or kLua), state, sources, quick.
    void Bind(lua_State* L, lua_Debug* ar, int rule, CLineDecisions::Entry& entry);
    // A pass decided before the hook is called, from the frame's values: true when it needs
    // nothing more (the condition is false, or the hit rule does not take the pass, which is
    // counted); false leaves it to Decide with nothing counted.
    static bool PassesQuietly(lua_State* L, const CLineDecisions::Entry& entry)
    {
        State& state = *static_cast<State*>(entry.state);
        if (entry.kind == CLineDecisions::kNative) {
            const LuaFrame::Value* base = LuaFrame::Base(L);
            const CNativeCondition::Result result =
                entry.quick.IsSet()
                    ? CNativeCondition::DecideQuick(entry.quick, base, base[-1].gc)
                    : DecideNatively(L, state, entry.sources, base);
            if (result != CNativeCondition::kTrue)
                return result == CNativeCondition::kFalse;
        } else if (entry.kind != CLineDecisions::kCount) {
            return false;
        }
        if (state.passes + 1 >= state.nextTaken)
            return false;
        ++state.passes;
        return true;
    }

    // Passes counted for rule `rule` in this run (conditions that held only).
    long long GetPasses(int rule) const;

private:
    enum Part { kCondition, kLog, kParts };
    // Where a name of the expressions is found in the frame.
    struct Slot {
        bool upvalue;
        int index;
        const char* name;   // as the frame's function holds it (interned: equal text, equal address)
    };
    // What the worker keeps of one rule across passes.
    struct State {
        CBreakpointIndex::Rule rule;
        long long passes = 0;
        long long nextTaken = 1;   // the next pass the hit rule takes
        int functions[kParts] = {LUA_NOREF, LUA_NOREF};
        std::vector<std::string> wanted;   // the names the expressions read
        std::vector<Slot> slots;           // the parameters the functions were compiled for
        int localCount = -1;               // the frame's active locals when bound; -1: not bound
        bool allLocal = false;             // every wanted name was found among the locals
        bool reported = false;
        // The condition as decided without Lua, and the strings it needs (interned in the
        // run's state, held by the registry reference).
        CNativeCondition native;
        std::vector<LuaFrame::Value> strings;
        int stringsRef = LUA_NOREF;
    };
    enum Outcome { kFalse, kTrue, kFailed };

    // The evaluation thread, made from `L` (any thread of the run's state) when there is none.
    lua_State* Evaluator(lua_State* L = nullptr);
    // Pushes the values of the state's slots on L; -1 (nothing pushed) when the frame no
    // longer has them where they were found.
    int PushBound(lua_State* L, lua_Debug* ar, const State& state);
    // Finds the wanted names in the frame anew.
    void BindSlots(lua_State* L, lua_Debug* ar, State& state);
    static CNativeCondition::Result DecideNatively(lua_State* L, const State& state,
                                                   const CNativeCondition::Source* sources,
                                                   const LuaFrame::Value* base)
    {
        CNativeCondition::Bound values;
        values.base = base;
        values.closure = base[-1].gc;
        values.environment = LuaFrame::Environment(values.closure);
        values.sources = sources;
        values.strings = state.strings.data();
        values.L = L;
        return state.native.Decide(values);
    }
    static long long NextTaken(const BreakpointOptions& options, long long passes);
    bool InternStrings(lua_State* L, State& state);
    Outcome Call(lua_State* L, lua_Debug* ar, State& state, Part part);
    bool Compile(State& state, Part part);
    void BuildSource(const State& state, Part part);
    void AppendLogParts(const std::string& text);
    void Forget(State& state);
    void Report(State& state, Part part);

    CLuaDebugEngine& m_engine;
    std::vector<State> m_states;
    int m_nEvaluator = LUA_NOREF;   // registry reference of the evaluation thread
    lua_State* m_pEvaluator = nullptr;
    // Scratch space of the hook, members so that no frame owns memory.
    std::vector<const char*> m_locals;
    std::vector<const char*> m_upvalues;
    std::vector<Slot> m_slots;
    std::string m_source;
};
