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
#include "debugger/CSimpleCondition.h"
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
    bool Decide(lua_State* L, lua_Debug* ar, int rule);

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
        int functions[kParts] = {LUA_NOREF, LUA_NOREF};
        std::vector<std::string> wanted;   // the names the expressions read
        std::vector<Slot> slots;           // the parameters the functions were compiled for
        int localCount = -1;               // the frame's active locals when bound; -1: not bound
        bool allLocal = false;             // every wanted name was found among the locals
        bool reported = false;
        // A condition decided without Lua, and the slots (from 1) of its names: 0 for a
        // literal, -1 for a name the frame does not have (a global: Lua decides).
        CSimpleCondition simple;
        int simpleLeft = -1;
        int simpleRight = -1;
    };
    enum Outcome { kFalse, kTrue, kFailed };

    // The evaluation thread, made from `L` (any thread of the run's state) when there is none.
    lua_State* Evaluator(lua_State* L = nullptr);
    // Pushes the values of the state's slots on L; -1 (nothing pushed) when the frame no
    // longer has them where they were found.
    int PushBound(lua_State* L, lua_Debug* ar, const State& state);
    // Finds the wanted names in the frame anew.
    void Bind(lua_State* L, lua_Debug* ar, State& state);
    static int SimpleSlot(const State& state, const std::string& name);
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
